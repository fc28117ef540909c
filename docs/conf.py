# Sphinx configuration of the HTML guides. The source folder is the
# repository's root, not docs/, so that the guides, README.md, CONTRIBUTING.md,
# RELIABILITY.md and bench/README.md stay where other text points at them and
# keep their relative links; include_patterns names the pages.
#   python3 -m sphinx -W -c docs -b html . build/docs/html
# with PYTHONPATH naming a build's python folder (the API reference imports
# the built package k7m); the build's test docs_html does exactly this.
project = "k7m"
author = "the k7m developers"
root_doc = "docs/index"
# napoleon reads the docstrings' Args:, Returns: and Raises: sections.
extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon"]
source_suffix = {".md": "markdown"}
include_patterns = [
    "README.md",
    "CONTRIBUTING.md",
    "RELIABILITY.md",
    "bench/README.md",
    "docs/*.md",
    "docs/*.png",
]
exclude_patterns = ["build*", "**/node_modules"]
# Slugs for the headings, so that links such as python.md#some-heading resolve.
myst_heading_anchors = 3
autodoc_member_order = "bysource"
html_theme = "alabaster"
html_title = "k7m"
# build/docs/html/index.html leads to the index page.
html_extra_path = ["_html"]

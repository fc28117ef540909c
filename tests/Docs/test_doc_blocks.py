"""The code blocks of the README and the guides (docs/*.md), as a reader meets
them after `bash scripts/demo.sh`: every shell and Python block runs, in the
document's order, from a folder laid out as the clone (its entries linked in)
whose build/ is the build's (its entries linked in) with samples/ written
afresh by qel_sample_files; the clone must come out of it as git found it.

What a block is, the Markdown says (CONTRIBUTING.md): its language (sh, bash,
shell and python run; text, console, cpp, ... do not), and an HTML comment on
the line before it:
  <!-- not run: REASON -->   a shell or Python block that must not run here;
  <!-- output -->            the output of the block before it, checked
                             against what that block prints;
  <!-- file: PATH -->        the clone's file PATH word for word, after its
                             opening comment or docstring.
A block without a language is refused: nothing would say whether it runs.
Shell blocks run under `bash -e -o pipefail`, so a command a block expects
to fail says so (`... || echo "exit status $?"`); Python blocks with the
build's package on the path, as if installed.
The blocks are read by markdown-it, the parser under MyST, so that a block
here is what Sphinx renders as one.

CTest passes QEL_SOURCE_DIR, QEL_BUILD_DIR and QEL_SAMPLE_FILES."""
import difflib
import os
import pathlib
import re
import subprocess
import sys
from dataclasses import dataclass

import pytest

markdown_it = pytest.importorskip(
    "markdown_it", reason="needs markdown-it-py (Debian: python3-markdown-it)")

SHELL = {"sh", "bash", "shell"}
PYTHON = {"python"}
MARKER = re.compile(r"<!--\s*(not run|output|file)\s*(?::\s*(.*?))?\s*-->\s*$", re.S)


def required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set: run this test through ctest")
    return pathlib.Path(value)


SOURCE = required("QEL_SOURCE_DIR")
BUILD = required("QEL_BUILD_DIR")
SAMPLE_WRITER = required("QEL_SAMPLE_FILES")
DOCUMENTS = ["README.md"] + sorted(f"docs/{p.name}" for p in (SOURCE / "docs").glob("*.md"))


@dataclass
class Block:
    document: str
    line: int  # of the opening fence, 1-based
    language: str
    text: str
    marker: str = ""  # "not run", "output", "file" or ""
    argument: str = ""

    @property
    def where(self):
        return f"{self.document}:{self.line}"

    @property
    def runs(self):
        return self.language in SHELL | PYTHON and not self.marker


def blocks(document):
    """The document's code blocks in order; an indented block or a fence
    without a language is a Block with language ""."""
    tokens = markdown_it.MarkdownIt("commonmark").parse((SOURCE / document).read_text())
    found = []
    for before, token in zip([None] + tokens, tokens):
        if token.type not in ("fence", "code_block"):
            continue
        block = Block(document, token.map[0] + 1, token.info.split()[0] if token.info else "",
                      token.content)
        marker = MARKER.match(before.content.strip()) if before and before.type == "html_block" else None
        if marker:
            block.marker, block.argument = marker.group(1), marker.group(2) or ""
        found.append(block)
    return found


def faults(document):
    """What is wrong with the document's blocks, one text each."""
    found = []
    previous = None
    for block in blocks(document):
        if not block.language:
            found.append(f"{block.where}: a block without a language: fence it as sh, python, "
                         "text (shown output), ... (see CONTRIBUTING.md)")
        if block.marker == "not run" and not block.argument:
            found.append(f"{block.where}: say why the block is not run")
        if block.marker == "output" and not (previous and previous.runs):
            found.append(f"{block.where}: output of no block that runs")
        if block.marker == "file":
            found.extend(f"{block.where}: {fault}" for fault in quotation_faults(block))
        previous = block
    return found


def quotation_faults(block):
    path = SOURCE / block.argument
    if not block.argument or not path.is_file():
        return [f"no file {block.argument!r} in the clone"]
    text = path.read_text()
    head = text[: len(text) - len(block.text)]
    if not text.endswith(block.text) or not is_opening_comment(head):
        return [f"the block is not {block.argument} (after its opening comment) word for word"]
    return []


def is_opening_comment(head):
    """A C++ file's opening // lines or a Python file's opening docstring."""
    if re.fullmatch(r'("""[\s\S]*?"""\s*)?', head):
        return True
    return all(line.startswith("//") or not line.strip() for line in head.splitlines())


def test_blocks_say_what_they_are():
    found = [fault for document in DOCUMENTS for fault in faults(document)]
    assert not found, "\n".join(found)


def clone_state():
    """git's view of the clone, ignored files included; None outside git."""
    done = subprocess.run(["git", "-C", SOURCE, "status", "--porcelain", "--ignored"],
                          capture_output=True, text=True)
    return done.stdout.splitlines() if done.returncode == 0 else None


def changes(before, after):
    """The lines of git's status that one of the two has and the other not."""
    return sorted(set(before or []) ^ set(after or []))


def reader_folder(root):
    """A folder as the clone after `bash scripts/demo.sh`: the clone's
    entries linked in, build/ holding the build's entries and samples/ of its
    own, so that what a block writes stays here unless it writes into them."""
    folder = root / "clone"
    folder.mkdir()
    for entry in SOURCE.iterdir():
        if entry.name not in (".git", "build", BUILD.name):
            (folder / entry.name).symlink_to(entry)
    (folder / "build").mkdir()
    for entry in BUILD.iterdir():
        if entry.name not in ("samples", "runs"):
            (folder / "build" / entry.name).symlink_to(entry)
    subprocess.run([SAMPLE_WRITER, folder / "build" / "samples"], check=True,
                   stdout=subprocess.DEVNULL)
    return folder


def reader_environment(home):
    """A reader's shell: nothing the test run set for Python or the loader,
    no display (the examples need none), and a home of the test's own (an
    install into $HOME/k7m lands there)."""
    dropped = ("PYTHONPATH", "PYTHONDONTWRITEBYTECODE", "LD_LIBRARY_PATH", "DISPLAY",
               "WAYLAND_DISPLAY")
    env = {k: v for k, v in os.environ.items() if k not in dropped}
    env["HOME"] = str(home)
    return env


def run(block, folder, scripts):
    script = scripts / f"line{block.line}.{'py' if block.language in PYTHON else 'sh'}"
    script.write_text(block.text)
    env = reader_environment(folder.parent / "home")
    if block.language in PYTHON:
        # The reader's interpreter has the package installed (pip install).
        env["PYTHONPATH"] = str(folder / "build" / "python")
        command = [sys.executable, script]
    else:
        command = ["bash", "-e", "-o", "pipefail", script]
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, (f"{block.where} failed ({done.returncode}):\n"
                                  f"{done.stdout}\n{done.stderr}")
    return done.stdout


def lines(text):
    return [line.rstrip() for line in text.rstrip().splitlines()]


def shown_and_printed(shown, printed):
    return "\n".join(difflib.unified_diff(lines(shown.text), lines(printed), f"{shown.where} shows",
                                          "the block printed", lineterm=""))


RUNNABLE = [d for d in DOCUMENTS if any(b.runs for b in blocks(d))]


@pytest.mark.parametrize("document", RUNNABLE)
def test_document_runs(document, tmp_path):
    before = clone_state()
    folder = reader_folder(tmp_path)
    scripts = tmp_path / "blocks"
    scripts.mkdir()
    (tmp_path / "home").mkdir()
    entries = os.listdir(folder)
    printed = None
    for block in blocks(document):
        if block.marker == "output" and printed is not None:
            assert lines(block.text) == lines(printed), shown_and_printed(block, printed)
        printed = run(block, folder, scripts) if block.runs else None
    # What a block wrote beside the clone's entries, a reader finds in the clone.
    assert sorted(set(os.listdir(folder)) - set(entries)) == [], "written into the clone"
    assert changes(before, clone_state()) == [], "the clone's status changed"

"""A browser viewer for result files: ``python3 -m k7m view FILE...``.

The server (``server``) answers the HTTP API of the h5web front end's h5grove
provider over files opened with ``k7m``; ``access`` decides which requests may
read anything, ``tree`` shows a file's variable layout as groups, datasets
and attributes, ``selection`` reads the part of a dataset a request names.
"""

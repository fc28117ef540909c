"""Opening the viewer's page in the desktop's browser without putting its
token where other accounts can read it.

A browser started with the URL would show the token to every local account
in its command line (``ps``, ``/proc/PID/cmdline``). So the browser is given
a file instead: a page only this account can read, which sends the browser
on to the URL. It is removed when the server stops.
"""

from __future__ import annotations

import html
import os
import pathlib
import sys
import tempfile
import threading
import webbrowser


def _folder() -> str | None:
    """The session's runtime folder where it is ours (a browser in a
    sandbox of its own may not see the shared /tmp); else the temporary one."""
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and os.path.isdir(runtime) and os.stat(runtime).st_uid == os.getuid():
        return runtime
    return None


def redirect_page(url: str) -> str:
    """A new file, readable by this account alone, whose page goes on to
    ``url``; returns its path."""
    shown = html.escape(url, quote=True)
    page = (
        "<!doctype html>\n<html><head><meta charset=\"utf-8\">"
        f'<meta http-equiv="refresh" content="0;url={shown}">'
        '<meta name="referrer" content="no-referrer"><title>k7m viewer</title></head>\n'
        f'<body><p><a href="{shown}">Open the k7m viewer</a></p></body></html>\n'
    )
    descriptor, path = tempfile.mkstemp(prefix="k7m-view-", suffix=".html", dir=_folder())  # mode 0600
    with os.fdopen(descriptor, "w", encoding="utf-8") as f:
        f.write(page)
    return path


def open_browser(url: str) -> str | None:
    """Opens ``url`` in the desktop's browser through a redirecting page, on
    a thread of its own (a browser may take its time to start); returns the
    page's path, for the caller to remove. Without a display, a console
    browser would take over the terminal, so the printed URL has to do."""
    if sys.platform.startswith("linux") and not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        print("No display here: open the URL in a browser (through an SSH tunnel from another machine).", flush=True)
        return None
    path = redirect_page(url)
    threading.Thread(target=webbrowser.open, args=(pathlib.Path(path).as_uri(),), daemon=True).start()
    return path

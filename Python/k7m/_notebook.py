"""The browser viewer inside a notebook: ``k7m.view(f)``.

The viewer's server runs on a thread of this process
(``k7m.viewer.background``) and the notebook shows its page in an IFrame.
The page is reached at the address the server listens on (127.0.0.1 by
default): the browser must run on the machine that runs the kernel, or
reach it through a tunnel to the port.
"""

from __future__ import annotations

import os
import weakref
from collections.abc import Iterable
from typing import TYPE_CHECKING

from ._errors import Error
from ._file import File, PathArgument
from ._optional import require

if TYPE_CHECKING:
    from .viewer.background import BackgroundServer


class ViewerFrame:
    """A viewer serving result files from a thread of this process, which a
    notebook shows as an IFrame of the viewer's page. ``stop()`` ends the
    server and closes its files, as do the frame's collection and the
    interpreter's exit."""

    #: The viewer's page, with its access token.
    url: str
    #: The frame's height in pixels.
    height: int

    def __init__(self, server: BackgroundServer, height: int) -> None:
        self.url = server.url
        self.height = height
        self._server = server
        self._stop = weakref.finalize(self, server.stop)

    def stop(self) -> None:
        """Ends the server and closes its files; stopping twice does nothing."""
        self._stop()

    def _repr_html_(self) -> str:
        return (
            f'<iframe src="{self.url}" width="100%" height="{self.height}" '
            'style="border:1px solid #ccc" title="k7m viewer"></iframe>'
        )

    def __repr__(self) -> str:
        state = "serving" if self._server.serving else "stopped"
        return f"<k7m.ViewerFrame {self.url} ({state})>"


def view(
    files: File | PathArgument | Iterable[File | PathArgument],
    *,
    height: int = 600,
    host: str = "127.0.0.1",
    port: int = 0,
) -> ViewerFrame:
    """Shows result files in the browser viewer inside a notebook's output.

    Serves the files from a thread of this process and returns a
    ``ViewerFrame``, which the notebook shows as an IFrame;
    ``python3 -m k7m view`` is the same viewer in a process of its own.

    Args:
        files: A ``File``, a path, or a list of them; each is opened anew
            for the viewer.
        height: The frame's height in pixels.
        host: The address to listen on; the default keeps other machines out.
        port: The port to listen on; by default any free one.

    Raises:
        ModuleNotFoundError: tornado is missing (``pip install 'k7m[viewer]'``).
        Error: The viewer's front end was not built with this package.
        ValueError: ``host`` is empty or names no address.
    """
    try:
        from .viewer import background, server
    except ImportError as e:
        raise require("k7m.view", e) from None
    if not server.front_end_built():
        raise Error("k7m.view: the viewer's front end was not built with this package (the build needs node and npm)")
    many = files if isinstance(files, Iterable) and not isinstance(files, (str, bytes, File)) else [files]
    paths = [f.path if isinstance(f, File) else os.fsdecode(f) for f in many]
    return ViewerFrame(background.BackgroundServer(paths, host, port), height)

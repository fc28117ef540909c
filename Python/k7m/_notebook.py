"""The browser viewer inside a notebook: ``k7m.view(f)``.

The viewer's server runs on a thread of this process, with files of its own
(opened anew from the paths, so that its requests never cross the caller's
use of a file), and the notebook shows its page in an IFrame. The page is
reached at 127.0.0.1: the browser must run on the machine that runs the
kernel (or reach it through a tunnel to the port).
"""

from __future__ import annotations

import asyncio
import os
import threading
import weakref
from collections.abc import Iterable
from typing import TYPE_CHECKING

from ._errors import Error
from ._file import File, PathArgument
from ._file import open as open_file
from ._optional import require

if TYPE_CHECKING:
    import tornado.httpserver


class ViewerFrame:
    """A viewer serving some result files on a thread of this process; a
    notebook shows it as an IFrame of the viewer's page. ``url`` is the page
    (it carries the access token); ``stop()`` ends the server and closes its
    files, as does the frame's collection or the interpreter's exit."""

    #: The viewer's page, with its access token.
    url: str

    def __init__(self, paths: list[str], host: str, port: int, height: int) -> None:
        try:
            from .viewer import access, cli, server
        except ImportError as e:
            raise require("k7m.view", e) from None
        if not server.front_end_built():
            raise Error("k7m.view: the viewer's front end is not built with this package (node was missing)")
        self.height = height
        files = [open_file(p) for p in paths]
        viewer = server.Viewer(files, access.new_token())
        loop = asyncio.new_event_loop()
        started = threading.Event()
        failure: list[BaseException] = []
        bound: list[tuple[tornado.httpserver.HTTPServer, int]] = []

        async def listen() -> None:
            bound.append(cli.listen(viewer, host, port))

        def serve() -> None:
            asyncio.set_event_loop(loop)
            try:
                loop.run_until_complete(listen())
            except BaseException as e:  # handed to the caller, who raises it
                failure.append(e)
                started.set()
                return
            started.set()
            loop.run_forever()
            bound[0][0].stop()
            loop.close()

        thread = threading.Thread(target=serve, name="k7m viewer", daemon=True)
        thread.start()
        started.wait()
        if failure:
            for f in files:
                f.close()
            raise failure[0]
        self.url = cli.url_of(host, bound[0][1], viewer.token)
        self._stop = weakref.finalize(self, _stop, loop, thread, files)

    def stop(self) -> None:
        """Ends the server and closes its files; stopping twice does nothing."""
        self._stop()

    def _repr_html_(self) -> str:
        return (
            f'<iframe src="{self.url}" width="100%" height="{self.height}" '
            'style="border:1px solid #ccc" title="k7m viewer"></iframe>'
        )

    def __repr__(self) -> str:
        state = "stopped" if not self._stop.alive else "serving"
        return f"<k7m.ViewerFrame {self.url} ({state})>"


def _stop(loop: asyncio.AbstractEventLoop, thread: threading.Thread, files: list[File]) -> None:
    if not loop.is_closed():
        loop.call_soon_threadsafe(loop.stop)
    thread.join(timeout=10)
    for f in files:
        f.close()


def view(
    files: File | PathArgument | Iterable[File | PathArgument],
    *,
    height: int = 600,
    host: str = "127.0.0.1",
    port: int = 0,
) -> ViewerFrame:
    """Shows result files in the browser viewer inside a notebook's output.

    Serves the files from a thread of this process and returns a
    ``ViewerFrame``, which the notebook shows as an IFrame ``height`` pixels
    high; ``python3 -m k7m view`` is the same viewer in a process of its own.

    Args:
        files: A ``File``, a path, or a list of them; each is opened anew
            for the viewer.
        height: The frame's height in pixels.
        host: The address to listen on; the default keeps other machines out.
        port: The port to listen on; by default any free one.

    Raises:
        ModuleNotFoundError: tornado is missing (``pip install 'k7m[viewer]'``).
        Error: The viewer's front end was not built with this package.
    """
    many = files if isinstance(files, Iterable) and not isinstance(files, (str, bytes, File)) else [files]
    paths = [f.path if isinstance(f, File) else os.fsdecode(f) for f in many]
    return ViewerFrame(paths, host, port, height)

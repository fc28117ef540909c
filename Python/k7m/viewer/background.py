"""The viewer's server on a thread of this process (``k7m.view`` in a
notebook; the tests), over files of its own: opened anew from the paths, so
that its requests never cross the caller's use of a file."""

from __future__ import annotations

import asyncio
import os
import threading
from collections.abc import Iterable

import tornado.httpserver

import k7m

from . import access, cli, hosts, server

#: Seconds to wait for the server's thread to start or to end.
WAIT = 60


class BackgroundServer:
    """A viewer of ``paths`` listening on ``host``:``port`` (0: any free
    port) from a daemon thread, until ``stop()``."""

    #: The files served, opened for the server.
    files: list[k7m.File]
    #: The server's state: its token and files.
    viewer: server.Viewer
    #: The port it listens on.
    port: int
    #: The viewer's page, with the access token.
    url: str

    def __init__(
        self,
        paths: Iterable[str | os.PathLike[str]],
        host: str = "127.0.0.1",
        port: int = 0,
        isolate: bool | None = None,
    ) -> None:
        """Raises ``ValueError`` for a ``host`` that is empty or names no
        address, ``k7m.Error`` for a file that does not open."""
        bound = hosts.resolve(host)
        self.files = []
        try:
            for path in paths:
                self.files.append(k7m.open(path, isolate=isolate))
            # a notebook shows the page in a frame of its own origin
            self.viewer = server.Viewer(self.files, access.new_token(), bound, embedded=True)
            self._loop = asyncio.new_event_loop()
            self._thread = threading.Thread(target=self._serve, args=(port,), name="k7m viewer", daemon=True)
            self._started = threading.Event()
            self._failure: BaseException | None = None
            self._http: tornado.httpserver.HTTPServer | None = None
            self._thread.start()
            if not self._started.wait(WAIT):
                raise k7m.Error(f"the viewer's server did not start within {WAIT} s")
            if self._failure is not None:
                raise self._failure
        except BaseException:
            self.stop()
            raise
        self.url = cli.url_of(host, self.port, self.viewer.token)

    def _serve(self, port: int) -> None:
        asyncio.set_event_loop(self._loop)
        try:
            self._http, self.port = self._loop.run_until_complete(self._listen(port))
        except BaseException as e:  # raised by the constructor, on the caller's thread
            self._failure = e
            return
        finally:
            self._started.set()
        self._loop.run_forever()
        self._loop.close()

    async def _listen(self, port: int) -> tuple[tornado.httpserver.HTTPServer, int]:
        return cli.listen(self.viewer, port)

    async def _close(self) -> None:
        if self._http is not None:
            self._http.stop()
            await self._http.close_all_connections()
        asyncio.get_running_loop().stop()

    @property
    def serving(self) -> bool:
        """Whether the server's thread still runs."""
        thread = getattr(self, "_thread", None)
        return thread is not None and thread.is_alive()

    def stop(self) -> None:
        """Ends the server and closes its files; stopping twice does nothing."""
        if self.serving:
            asyncio.run_coroutine_threadsafe(self._close(), self._loop)
            self._thread.join(WAIT)
        if hasattr(self, "viewer"):
            self.viewer.close()
        for f in self.files:
            f.close()

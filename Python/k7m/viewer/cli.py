"""``python3 -m k7m view FILE [FILE...] [--port N] [--host H] [--no-browser] [--isolate]``."""

from __future__ import annotations

import argparse
import asyncio
import contextlib
import logging
import os
import signal
import sys
from collections.abc import Sequence

import tornado.httpserver
import tornado.netutil

import k7m

from . import access, browser, hosts, server

log = logging.getLogger("k7m.viewer")


def parse_args(argv: Sequence[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m k7m view",
        description="Serve result files to a browser viewer. Only the files named here can be read, "
        "and only with the URL printed (it carries a random access token).",
    )
    parser.add_argument("files", nargs="+", metavar="FILE", help="QEL result files to show")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: any free one)")
    parser.add_argument(
        "--host",
        default="127.0.0.1",
        help="address to listen on (default: 127.0.0.1; anything else lets other machines connect)",
    )
    parser.add_argument("--no-browser", action="store_true", help="print the URL instead of opening a browser")
    parser.add_argument(
        "--isolate",
        action="store_true",
        default=None,
        help="read the files through runner processes (a file that crashes the library crashes "
        "its runner, not the viewer); default: in this process, unless K7M_ISOLATE=1",
    )
    return parser.parse_args(argv)


def listen(viewer: server.Viewer, port: int) -> tuple[tornado.httpserver.HTTPServer, int]:
    """An HTTP server for ``viewer`` bound to its host and ``port``; returns
    it and the port it got."""
    sockets = tornado.netutil.bind_sockets(port, address=viewer.host.name)
    http = tornado.httpserver.HTTPServer(server.application(viewer))
    http.add_sockets(sockets)
    bound: int = sockets[0].getsockname()[1]
    return http, bound


def url_of(host: str, port: int, token: str) -> str:
    shown = f"[{host}]" if ":" in host else host
    return f"http://{shown}:{port}/{token}/"


async def _serve(args: argparse.Namespace, host: hosts.BoundHost, files: list[k7m.File]) -> None:
    viewer = server.Viewer(files, access.new_token(), host)
    try:
        await _serve_viewer(args, viewer)
    finally:
        viewer.close()


async def _serve_viewer(args: argparse.Namespace, viewer: server.Viewer) -> None:
    http, port = listen(viewer, args.port)
    if not viewer.host.loopback:
        print(f"k7m view: listening on {args.host}, beyond this machine: anyone with the URL can read the files",
              file=sys.stderr)
    url = url_of(args.host, port, viewer.token)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    print(f"Serving {len(viewer.trees)} file(s) at\n    {url}\nPress Ctrl-C to stop.", flush=True)
    page = None if args.no_browser else browser.open_browser(url)
    try:
        await stop.wait()
    finally:
        http.stop()
        await http.close_all_connections()
        if page is not None:
            with contextlib.suppress(OSError):
                os.remove(page)


def main(argv: Sequence[str] | None = None) -> int:
    args = parse_args(sys.argv[1:] if argv is None else argv)
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(name)s: %(message)s")
    if not server.front_end_built():
        print("k7m view: the viewer's front end is not built (the build needs node and npm); serving the API only",
              file=sys.stderr)
    try:
        host = hosts.resolve(args.host)
    except ValueError as e:
        print(f"k7m view: {e}", file=sys.stderr)
        return 2
    files: list[k7m.File] = []
    try:
        for path in args.files:
            files.append(k7m.open(path, isolate=args.isolate))
        asyncio.run(_serve(args, host, files))
    except (k7m.Error, OSError) as e:
        print(f"k7m view: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        pass
    finally:
        for f in files:
            f.close()
        k7m.end_idle_runners()
    return 0

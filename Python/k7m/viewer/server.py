"""The viewer's HTTP server (tornado): the page, its assets and the API of
h5web's h5grove provider, all under ``/<token>/``.

    /<token>/                 the page (index.html of the built front end)
    /<token>/api/files        the keys of the files served, in order
    /<token>/api/meta         ?file=KEY&path=P: the entity's metadata
    /<token>/api/attr         ?file=KEY&path=P: its attribute values
    /<token>/api/data         ?file=KEY&path=P[&selection=S][&format=json|bin|npy][&flatten=true]
    /<token>/api/paths        ?file=KEY&path=P: the paths at and below P
    /<token>/api/envelope     ?file=KEY&path=P&buckets=N[&selection=S]: a line view's
                              least and greatest values per bucket (envelope.py), float64

Every answer but the page, its assets and the binary forms (``bin``, ``npy``,
envelopes) is JSON (``application/json``).
Errors are ``{"message": ...}`` with status 400 (a bad selection or format),
403 (no token, a wrong token, a file not served, a Host header that names
another host), 404 (no such entity, or an array gone from the file) or 500 (the runner failed; anything
else, logged with its traceback, the token masked).
File reads run on a few threads of their own (``READERS``), never on the
loop's. A binary answer is read and sent piece by piece (selection.py), the
next piece read only once the one before has left for the client, and at most
``PIECES_HELD`` pieces of all answers are held at once; a client that takes
no part of an answer for ``SEND_WAIT`` seconds is dropped. So the server's
memory stays within those pieces, whatever is asked and by how many.
"""

from __future__ import annotations

import asyncio
import collections
import concurrent.futures
import io
import json
import logging
import math
import os
from collections.abc import Callable
from typing import Any, TypeVar

import numpy
import tornado.iostream
import tornado.web

import k7m

from . import access, envelope, hosts, selection, tree

#: Threads that read files.
READERS = 2
#: Pieces of answers held at once, all clients together (each at most
#: selection.CHUNK_BYTES).
PIECES_HELD = 16
#: Seconds a client may take no part of an answer before it is dropped.
SEND_WAIT = 30.0
#: Envelopes kept for views asked again (each at most 128 KiB).
ENVELOPES_KEPT = 32
#: The pieces in which the page's assets are sent.
ASSET_PIECE = 256 * 1024

Result = TypeVar("Result")

log = logging.getLogger("k7m.viewer")

STATIC_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static")


class Viewer:
    """The open files and their trees, with the token that guards them and
    the host they are served on. ``close()`` forgets the token."""

    def __init__(self, files: list[k7m.File], token: str, host: hosts.BoundHost, embedded: bool = False) -> None:
        self.token = token
        self.host = host
        self.content_security_policy = content_security_policy(embedded)
        self.served = access.ServedFiles([f.path for f in files])
        self.trees = {key: tree.FileTree(f) for key, f in zip(self.served.keys(), files)}
        self.readers = concurrent.futures.ThreadPoolExecutor(READERS, thread_name_prefix="k7m viewer read")
        self._pieces_held: asyncio.Semaphore | None = None
        self.envelopes: collections.OrderedDict[tuple[Any, ...], bytes] = collections.OrderedDict()
        access.MASK.add(token)
        self._closed = False

    @property
    def pieces_held(self) -> asyncio.Semaphore:
        """Made on the loop that serves (first asked there)."""
        if self._pieces_held is None:
            self._pieces_held = asyncio.Semaphore(PIECES_HELD)
        return self._pieces_held

    async def off_loop(self, work: Callable[..., Result], *args: Any) -> Result:
        """``work(*args)`` on a reader thread."""
        return await asyncio.get_running_loop().run_in_executor(self.readers, work, *args)

    def close(self) -> None:
        if not self._closed:
            self._closed = True
            self.readers.shutdown(wait=False, cancel_futures=True)
            access.MASK.remove(self.token)


def content_security_policy(embedded: bool) -> str:
    """The page loads its script and styles from this server and talks to it
    alone: nothing inline, no plugin, no form; framed by no other page
    unless ``embedded`` (a notebook's frame, whose origin is the notebook's)."""
    directives = [
        "default-src 'none'",
        # ndarray, under h5web, compiles its accessors with new Function
        "script-src 'self' 'unsafe-eval'",
        "style-src 'self'",
        "img-src 'self' data: blob:",
        "font-src 'self' data:",
        "connect-src 'self'",
        "worker-src 'self' blob:",
        "base-uri 'none'",
        "form-action 'none'",
    ]
    if not embedded:
        directives.append("frame-ancestors 'none'")
    return "; ".join(directives)


class _Guarded(tornado.web.RequestHandler):
    """What every answer shares: its headers, the Host check, errors as JSON
    and log lines without the token."""

    viewer: Viewer

    def initialize(self, viewer: Viewer) -> None:
        self.viewer = viewer

    def set_default_headers(self) -> None:
        # The token is in every URL: keep it out of Referer headers and caches.
        self.set_header("Referrer-Policy", "no-referrer")
        self.set_header("Cache-Control", "no-store")
        self.set_header("X-Content-Type-Options", "nosniff")
        # (called before initialize(): the policy comes from the application)
        self.set_header("Content-Security-Policy", self.settings["content_security_policy"])

    def prepare(self) -> None:
        host = self.request.headers.get("Host")
        if not self.viewer.host.allows(host):
            log.warning("refused a request from %s for host %r: not a name this server was bound to",
                        self.request.remote_ip, host)
            raise tornado.web.HTTPError(403, "%s", "host not served")

    def write_error(self, status_code: int, **kwargs: Any) -> None:
        error = kwargs.get("exc_info", (None, None, None))[1]
        message = self._reason
        if isinstance(error, tornado.web.HTTPError) and error.log_message:
            message = error.log_message % error.args
        elif status_code == 500:
            message = "internal error: the server's log says more"
        self._json({"message": message})

    def compute_etag(self) -> None:
        return None

    def log_exception(self, typ: Any, value: Any, tb: Any) -> None:
        # Refusals are logged where they are decided; tornado's own line
        # would show the URL, and with it the token. A client that went away
        # (or was dropped) is no error of the server's.
        if not isinstance(value, (tornado.web.HTTPError, tornado.iostream.StreamClosedError)):
            request = self.request
            log.error("error answering %s %s from %s", request.method, access.MASK.mask(request.path),
                      request.remote_ip, exc_info=(typ, value, tb))

    def _json(self, value: Any) -> None:
        self.set_header("Content-Type", "application/json")
        self.finish(json_text(value))

    async def _sent(self, part: bytes) -> None:
        """Writes ``part`` and waits until it left for the client; drops a
        client that takes none of it for SEND_WAIT seconds."""
        self.write(part)
        try:
            await asyncio.wait_for(self.flush(), SEND_WAIT)
        except TimeoutError:
            log.warning("dropped %s: it took nothing of an answer for %.0f s", self.request.remote_ip, SEND_WAIT)
            self.detach().close()
            raise tornado.iostream.StreamClosedError() from None


def json_text(value: Any) -> str:
    """``value`` as JSON with no markup character in it (``<``, ``>`` and
    ``&`` as escapes), so that no answer reads as HTML, sniffed or not."""
    text = json.dumps(value, allow_nan=False)
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


class _Base(_Guarded):
    """A request under ``/<token>/``: refused without the exact token."""

    def prepare(self) -> None:
        super().prepare()
        # the path as sent: its first segment must be the token's very bytes
        # (tornado's path arguments are percent-decoded)
        given = self.request.path.split("/", 2)[1]
        if not access.token_matches(given, self.viewer.token):
            log.warning("refused a request from %s without the right token", self.request.remote_ip)
            raise tornado.web.HTTPError(403)


class _NoToken(_Guarded):
    """Every path outside ``/<token>/``."""

    def prepare(self) -> None:
        super().prepare()
        path = access.MASK.mask(self.request.path)
        log.warning("refused a request from %s for %r: no token", self.request.remote_ip, path)
        raise tornado.web.HTTPError(403)


class _Files(_Base):
    def get(self, _token: str) -> None:
        self._json(self.viewer.served.keys())


class _Api(_Base):
    def _arg(self, name: str, default: str | None = None) -> str | None:
        """A query argument exactly as sent (tornado's own getters would
        strip blanks and control characters, so that another spelling of a
        file's key would reach it)."""
        values = self.request.query_arguments.get(name)
        if not values:
            return default
        try:
            return values[-1].decode("utf-8")
        except UnicodeDecodeError:
            raise tornado.web.HTTPError(400, "%s", f"{name} is not UTF-8") from None

    def _tree(self) -> tree.FileTree:
        key = self._arg("file")
        if self.viewer.served.path_of(key, self.request.remote_ip or "?") is None:
            raise tornado.web.HTTPError(403, "%s", "file not served")
        return self.viewer.trees[str(key)]

    def _path(self) -> str:
        return self._arg("path", "/") or "/"

    async def get(self, _token: str, endpoint: str) -> None:
        file_tree = self._tree()
        try:
            if endpoint == "meta":
                return self._json(file_tree.meta(self._path()))
            if endpoint == "attr":
                return self._json(file_tree.attribute_values(self._path()))
            if endpoint == "paths":
                return self._json(file_tree.paths(self._path()))
            if endpoint == "envelope":
                return await self._envelope(file_tree)
            return await self._data(file_tree)
        except tree.NoSuchEntity as e:
            raise tornado.web.HTTPError(404, "%s", e.args[0]) from None
        except selection.ArrayGone as e:
            raise tornado.web.HTTPError(404, "%s", str(e)) from None
        except selection.SelectionError as e:
            raise tornado.web.HTTPError(400, "%s", str(e)) from None
        except k7m.Error as e:  # the runner failed: say so rather than a bare 500
            raise tornado.web.HTTPError(500, "%s", str(e)) from None

    async def _data(self, file_tree: tree.FileTree) -> None:
        dataset = file_tree.dataset(self._path())
        fmt = self._arg("format", "json")
        if fmt not in ("json", "bin", "npy"):
            raise selection.SelectionError(f"format {fmt!r} is not json, bin or npy")
        if fmt == "json":
            flatten = self._arg("flatten", "false") == "true"
            text = await self.viewer.off_loop(_json_answer, file_tree.file, dataset, self._arg("selection"), flatten)
            self.set_header("Content-Type", "application/json")
            self.finish(text)
            return
        selected = selection.plan(dataset, self._arg("selection"))
        header = b""
        if fmt == "npy":
            buffer = io.BytesIO()
            numpy.lib.format.write_array_header_1_0(
                buffer, {"descr": numpy.lib.format.dtype_to_descr(dataset.dtype), "fortran_order": False,
                         "shape": selected.shape})
            header = buffer.getvalue()
        await self._stream(file_tree.file, selected, header)

    async def _stream(self, file: k7m.File, selected: selection.Plan, header: bytes) -> None:
        """The answer's pieces, one read at a time; a failure of the first
        is an error answer, of a later one (the file changed meanwhile) an
        answer cut short."""
        pieces = selection.pieces(selected)
        piece = next(pieces, None)
        started = False
        while piece is not None:
            async with self.viewer.pieces_held:
                values = await self.viewer.off_loop(selection.read_piece, file, selected.dataset, piece)
                if not started:
                    started = True
                    self.set_header("Content-Type", "application/octet-stream")
                    self.set_header("Content-Length", str(len(header) + selected.nbytes))
                    self.write(header)
                await self._sent(values.tobytes())
                del values
            piece = next(pieces, None)
        if not started:
            self.set_header("Content-Type", "application/octet-stream")
            self.write(header)
        self.finish()

    async def _envelope(self, file_tree: tree.FileTree) -> None:
        asked = envelope.request(file_tree.dataset(self._path()), self._arg("selection"), self._arg("buckets"))
        key = (self._arg("file"), asked.dataset.path, asked.row, asked.first, asked.stop, asked.buckets)
        kept = self.viewer.envelopes
        answer = kept.get(key)
        if answer is None:
            answer = (await self.viewer.off_loop(envelope.envelope, file_tree.file, asked)).tobytes()
            kept[key] = answer
            while len(kept) > ENVELOPES_KEPT:
                kept.popitem(last=False)
        kept.move_to_end(key)
        self.set_header("Content-Type", "application/octet-stream")
        self.finish(answer)


def _json_answer(file: k7m.File, dataset: tree.Dataset, text: str | None, flatten: bool) -> str:
    """The selection as JSON text (built on a reader thread: a list of many
    values costs time)."""
    values = numpy.asarray(selection.read(file, dataset, text, selection.MAX_JSON_BYTES))
    if flatten:
        values = values.reshape(-1)
    return json_text(_json_values(values))


def _json_values(values: numpy.typing.NDArray[Any]) -> Any:
    """Nested lists of the values, with null for NaN and infinities (which
    JSON cannot write)."""
    if values.dtype.kind != "f":
        return values.tolist()
    items = values.tolist()

    def finite(v: Any) -> Any:
        return [finite(x) for x in v] if isinstance(v, list) else (v if math.isfinite(v) else None)

    return finite(items)


class _Page(_Base):
    async def get(self, _token: str, asset: str) -> None:
        if not front_end_built():
            raise tornado.web.HTTPError(404, "%s", "the viewer's front end was not built (it needs node and npm)")
        if not asset:
            return await self._send("index.html", "text/html; charset=utf-8")
        kinds = {".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png"}
        if asset.startswith("assets/") and "/" not in asset[7:] and asset not in ("assets/", "assets/.", "assets/.."):
            kind = kinds.get(os.path.splitext(asset)[1])
            if kind and os.path.isfile(os.path.join(STATIC_DIR, asset)):
                return await self._send(asset, kind)
        raise tornado.web.HTTPError(404)

    async def _send(self, name: str, kind: str) -> None:
        with open(os.path.join(STATIC_DIR, name), "rb") as f:
            self.set_header("Content-Type", kind)
            self.set_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            while part := f.read(ASSET_PIECE):
                await self._sent(part)
        self.finish()


def application(viewer: Viewer) -> tornado.web.Application:
    """The tornado application of ``viewer``."""
    args = {"viewer": viewer}
    return tornado.web.Application(
        [
            (r"/([^/]*)/api/files", _Files, args),
            (r"/([^/]*)/api/(meta|attr|data|paths|envelope)", _Api, args),
            (r"/([^/]*)/((?:assets/[^/]+)?)", _Page, args),
            (r"/([^/]*)", _Redirect, args),
            (r".*", _NoToken, args),
        ],
        xsrf_cookies=False,
        log_function=_log_request,
        content_security_policy=viewer.content_security_policy,
    )


def _log_request(handler: tornado.web.RequestHandler) -> None:
    """The access log's line, with the token masked."""
    request = handler.request
    uri = access.MASK.mask(request.uri)
    status = handler.get_status()
    level = logging.INFO if status < 400 else logging.WARNING
    logging.getLogger("tornado.access").log(
        level, "%d %s %s (%s) %.1f ms", status, request.method, uri, request.remote_ip, 1000 * request.request_time()
    )


class _Redirect(_Base):
    """``/<token>`` to ``/<token>/``, where the page's relative links work."""

    def get(self, token: str) -> None:
        self.redirect(f"/{token}/")


def front_end_built() -> bool:
    """Whether the built front end is installed beside this module."""
    return os.path.isfile(os.path.join(STATIC_DIR, "index.html"))

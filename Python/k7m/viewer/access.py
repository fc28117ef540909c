"""Who may read what: the access token and the files named at start-up.

Every request carries the token as the first segment of its path, so that
the page, its assets and the API calls all do without cookies; a request
without its exact bytes (not another spelling of them, such as a
percent-encoded one) is refused, and no log line shows it in any spelling
(``TokenMask``). A file is asked for by the key the server gave it,
never by a path, so no spelling of a path (``..``, absolute, encoded, a
link) can reach a file that was not named on the command line.
"""

from __future__ import annotations

import hmac
import logging
import os
import re
import secrets
import threading
from collections.abc import ItemsView, Iterable

log = logging.getLogger("k7m.viewer")


def new_token() -> str:
    """A fresh random token, safe in a URL path."""
    return secrets.token_urlsafe(32)


def token_matches(given: object, token: str) -> bool:
    """Whether ``given``, the path's first segment as sent (not decoded), is
    ``token``, compared in constant time."""
    if not isinstance(given, str):
        return False
    return hmac.compare_digest(given.encode("utf-8", "surrogateescape"), token.encode())


def _spellings(token: str) -> str:
    """A pattern of ``token`` as a URL may spell it: each character as
    itself or percent-encoded, once or more (``%25`` is the ``%``)."""
    return "".join(f"(?:{re.escape(c)}|%(?:25)*{ord(c):02x})" for c in token)


class TokenMask(logging.Filter):
    """Writes ``<token>`` for every token it holds, in any spelling, in the
    records of the loggers it filters: their messages, tracebacks and
    stacks."""

    #: The loggers of the server: tornado's three and the viewer's own.
    LOGGERS = ("tornado.access", "tornado.application", "tornado.general", "asyncio", "k7m.viewer")

    def __init__(self) -> None:
        super().__init__()
        self._lock = threading.Lock()
        self._tokens: dict[str, int] = {}
        self._pattern: re.Pattern[str] | None = None

    def add(self, token: str) -> None:
        with self._lock:
            self._tokens[token] = self._tokens.get(token, 0) + 1
            self._compile()

    def remove(self, token: str) -> None:
        with self._lock:
            if self._tokens.get(token, 0) > 1:
                self._tokens[token] -= 1
            else:
                self._tokens.pop(token, None)
            self._compile()

    def _compile(self) -> None:
        alternatives = "|".join(_spellings(t) for t in self._tokens)
        self._pattern = re.compile(alternatives, re.IGNORECASE) if alternatives else None

    def mask(self, text: str) -> str:
        pattern = self._pattern
        return text if pattern is None else pattern.sub("<token>", text)

    def filter(self, record: logging.LogRecord) -> bool:
        if self._pattern is None:
            return True
        record.msg, record.args = self.mask(record.getMessage()), None
        if record.exc_info and not record.exc_text:
            record.exc_text = logging.Formatter().formatException(record.exc_info)
        if record.exc_text:
            record.exc_text = self.mask(record.exc_text)
        if record.stack_info:
            record.stack_info = self.mask(record.stack_info)
        return True


#: The mask of every viewer of this process, on the server's loggers.
MASK = TokenMask()
for _name in TokenMask.LOGGERS:
    logging.getLogger(_name).addFilter(MASK)


class ServedFiles:
    """The files named on the command line, each under a key: its base name,
    with ``~2``, ``~3``... added where base names repeat."""

    def __init__(self, paths: Iterable[str | os.PathLike[str]]) -> None:
        self._paths: dict[str, str] = {}
        for path in paths:
            base = os.path.basename(os.path.abspath(os.fspath(path)))
            key, n = base, 1
            while key in self._paths:
                n += 1
                key = f"{base}~{n}"
            self._paths[key] = os.path.abspath(os.fspath(path))

    def keys(self) -> list[str]:
        return list(self._paths)

    def items(self) -> ItemsView[str, str]:
        return self._paths.items()

    def path_of(self, key: object, remote: str = "?") -> str | None:
        """The path served under ``key``; ``None`` (and a log line) for any
        other request."""
        if isinstance(key, str) and key in self._paths:
            return self._paths[key]
        log.warning("refused a request from %s for file %r: not one of the files served", remote, key)
        return None

"""Who may read what: the access token and the files named at start-up.

Every request carries the token as the first segment of its path, so that
the page, its assets and the API calls all do without cookies; a request
without it is refused. A file is asked for by the key the server gave it,
never by a path, so no spelling of a path (``..``, absolute, encoded, a
link) can reach a file that was not named on the command line.
"""

from __future__ import annotations

import hmac
import logging
import os
import secrets
from collections.abc import ItemsView, Iterable

log = logging.getLogger("k7m.viewer")


def new_token() -> str:
    """A fresh random token, safe in a URL path."""
    return secrets.token_urlsafe(32)


def token_matches(given: object, token: str) -> bool:
    """Whether ``given`` is ``token``, compared in constant time."""
    if not isinstance(given, str):
        return False
    return hmac.compare_digest(given.encode("utf-8", "surrogateescape"), token.encode())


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

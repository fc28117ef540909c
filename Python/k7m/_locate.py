"""Where the package finds the runner program and the result library."""

from __future__ import annotations

import os
from collections.abc import Iterator

from . import _k7m

_RUNNER = "k7m_runner"
_HERE = os.path.dirname(os.path.abspath(__file__))


def _runners() -> Iterator[str]:
    """Runner programs to try, best first: the one built beside this package
    in a build tree, the one a wheel bundles inside it, then PREFIX/bin of
    an installed package."""
    try:
        from . import _build_config  # type: ignore[attr-defined]
    except ImportError:
        pass
    else:
        yield str(_build_config.RUNNER)
    # pip's install (pyproject.toml): the runner with its library beside it.
    yield os.path.join(_HERE, "_runtime", _RUNNER)
    # An installed package lies in PREFIX/lib/python3/dist-packages/k7m: look
    # for PREFIX/bin/k7m_runner in the folders above it.
    folder = os.path.dirname(_HERE)
    while True:
        yield os.path.join(folder, "bin", _RUNNER)
        parent = os.path.dirname(folder)
        if parent == folder:
            return
        folder = parent


def runner_and_library(
    runner: str | os.PathLike[str] | None = None, library: str | os.PathLike[str] | None = None
) -> tuple[str | None, str | None]:
    """The runner program and result library to use, either None for the
    client library's own choice. A runner not given is the one that
    $K7M_RUNNER names, else the one built or installed with this package,
    else the client library's default (beside the interpreter, on PATH, in
    the install prefix). A library not given is the one the runner links."""
    if runner is None and not os.environ.get(_k7m.RUNNER_VARIABLE):
        runner = next((r for r in _runners() if os.access(r, os.X_OK)), None)
    if runner is None:
        return None, None if library is None else os.fspath(library)
    chosen = os.fspath(runner)
    return chosen, os.fspath(library) if library is not None else _k7m.library_for_runner(chosen)

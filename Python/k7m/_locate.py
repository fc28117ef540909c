"""Where the package finds the runner program and the result library."""

import os

from . import _k7m

_RUNNER = "k7m_runner"


def _runners():
    """Runner programs to try, best first."""
    try:
        from . import _build_config
    except ImportError:
        pass
    else:
        yield _build_config.RUNNER
    # An installed package lies in PREFIX/lib/python3/dist-packages/k7m: look
    # for PREFIX/bin/k7m_runner in the folders above it.
    folder = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    while True:
        yield os.path.join(folder, "bin", _RUNNER)
        parent = os.path.dirname(folder)
        if parent == folder:
            return
        folder = parent


def runner_and_library(runner=None, library=None):
    """The runner program and result library to use, either None for the
    client library's own choice. A runner not given is the one that
    $K7M_RUNNER names, else the one built or installed with this package,
    else the client library's default (beside the interpreter, on PATH, in
    the install prefix). A library not given is the one the runner links."""
    if runner is None and not os.environ.get(_k7m.RUNNER_VARIABLE):
        runner = next((r for r in _runners() if os.access(r, os.X_OK)), None)
    if runner is None:
        return None, None if library is None else os.fspath(library)
    runner = os.fspath(runner)
    return runner, os.fspath(library) if library is not None else _k7m.library_for_runner(runner)

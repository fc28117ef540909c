"""Where the package finds the runner program and the result library."""

import os

from . import _k7m
from ._errors import RunnerError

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
    """The runner program and result library to use: the ones given, else the
    runner built or installed with this package. A library not given is the
    one the runner links (beside it, or in the library folder of its install
    prefix), as every client of the runner chooses it. Raises ``RunnerError``
    when no runner is found."""
    if runner is not None:
        runner = os.fspath(runner)
        if library is None:
            library = _k7m.library_for_runner(runner)
        return runner, os.fspath(library)
    for found in _runners():
        if not os.access(found, os.X_OK):
            continue
        found_library = _k7m.library_for_runner(found) if library is None else os.fspath(library)
        if library is not None or os.path.isfile(found_library):
            return found, found_library
    raise RunnerError(
        "no k7m_runner found built or installed with the k7m package; pass runner= (and "
        "library=) to k7m.open"
    )

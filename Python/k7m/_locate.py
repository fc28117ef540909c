"""Where the package finds the runner program and the result library."""

import os

from ._errors import RunnerError

_RUNNER = "k7m_runner"
_LIBRARY = "libqelutility_mod.so"


def _candidates():
    """(runner, library) pairs to try, best first."""
    try:
        from . import _build_config
    except ImportError:
        pass
    else:
        yield _build_config.RUNNER, _build_config.LIBRARY
    # An installed package lies in PREFIX/lib/pythonX/.../k7m: look for
    # PREFIX/bin/k7m_runner, with the library beside it or in PREFIX/lib.
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.dirname(here)
    while True:
        runner = os.path.join(folder, "bin", _RUNNER)
        yield runner, os.path.join(folder, "bin", _LIBRARY)
        yield runner, os.path.join(folder, "lib", _LIBRARY)
        parent = os.path.dirname(folder)
        if parent == folder:
            return
        folder = parent


def runner_and_library(runner=None, library=None):
    """The runner program and result library to use: the ones given, else the
    ones built or installed with this package. A library not given is looked
    for beside the runner first. Raises ``RunnerError`` when none is found."""
    if runner is not None:
        runner = os.fspath(runner)
        if library is None:
            library = os.path.join(os.path.dirname(os.path.abspath(runner)), _LIBRARY)
        return runner, os.fspath(library)
    for found_runner, found_library in _candidates():
        if os.access(found_runner, os.X_OK) and (library is not None or os.path.isfile(found_library)):
            return found_runner, os.fspath(library) if library is not None else found_library
    raise RunnerError(
        "no k7m_runner found beside the k7m package; pass runner= (and library=) to k7m.open"
    )

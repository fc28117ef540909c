"""QEL result files as numpy arrays.

    import k7m
    with k7m.open("model.qel") as f:
        print(f.program, f.timestamp, f.array_names[:5])
        steps = f["TNPRES"]          # one array per load step
        print(steps.numbers, steps[0].max())

Every open file has its own runner process, which places each pulled array in
shared memory; the numpy array reads it there without a copy. A closed file's
runner waits for the next ``open`` (see ``open``). ``map_files``
runs a function over many files with Dask. With xarray installed,
``xarray.open_dataset("model.qel")`` reads a file as labelled, lazily pulled
variables (the backend ``qel``, ``k7m.xarray_backend``); ``python3 -m k7m
plot`` draws a quick look.
"""

from ._k7m import version as __version__
from ._dask import map_files
from ._errors import (
    ClosedFileError,
    Error,
    FileOpenError,
    NotQelError,
    ProtocolError,
    ResourceError,
    RunnerError,
    UnreadableArrayError,
)
from ._file import ArrayInfo, ArraySteps, Damage, File, Layout, Variable, end_idle_runners, open

__all__ = [
    "ArrayInfo",
    "ArraySteps",
    "ClosedFileError",
    "Damage",
    "Error",
    "File",
    "Layout",
    "Variable",
    "FileOpenError",
    "NotQelError",
    "ProtocolError",
    "ResourceError",
    "RunnerError",
    "UnreadableArrayError",
    "end_idle_runners",
    "map_files",
    "open",
]

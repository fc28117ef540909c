"""QEL result files as numpy arrays, for example::

    import k7m
    with k7m.open("model.qel") as f:
        print(f.program, f.time_stamp, list(f)[:5])
        steps = f["TNPRES"]          # one array per load step
        print(steps.numbers, steps[-1].max())

A file is read in this process: arrays straight from the file into numpy
arrays of their own, from any thread at once. ``open(..., isolate=True)``
reads it through a runner process of its own instead (see ``open``), which
keeps a file that crashes the result library away from the caller.
``map_files``
runs a function over many files with Dask. With xarray installed,
``xarray.open_dataset("model.qel")`` reads a file as labelled, lazily pulled
variables (the backend ``qel``, ``k7m.xarray_backend``); ``python3 -m k7m
plot`` draws a quick look, ``python3 -m k7m view`` and, in a notebook,
``k7m.view(f)`` show files in a browser viewer. ``references`` describes
files for zarr and fsspec, which then read them without k7m: on any system,
over HTTP, a thousand runs as one lazily read dataset.
"""

from ._dask import map_files
from ._errors import (
    ClosedFileError,
    Error,
    FileOpenError,
    LibraryError,
    NotQelError,
    ProtocolError,
    ResourceError,
    RunnerError,
    UnreadableArrayError,
)
from ._file import (
    ArrayInfo,
    ArraySteps,
    Damage,
    Directory,
    File,
    Layout,
    PathArgument,
    Values,
    Variable,
    dtype_of,
    end_idle_runners,
    open,
)
from ._k7m import version as __version__
from ._notebook import ViewerFrame, view
from ._references import references

__all__ = [
    "ArrayInfo",
    "ArraySteps",
    "ClosedFileError",
    "Damage",
    "Directory",
    "Error",
    "File",
    "FileOpenError",
    "Layout",
    "LibraryError",
    "NotQelError",
    "PathArgument",
    "ProtocolError",
    "ResourceError",
    "RunnerError",
    "UnreadableArrayError",
    "Values",
    "Variable",
    "ViewerFrame",
    "__version__",
    "dtype_of",
    "end_idle_runners",
    "map_files",
    "open",
    "references",
    "view",
]

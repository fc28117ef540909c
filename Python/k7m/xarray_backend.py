"""The xarray backend ``qel``: a result file as a lazily read ``xarray.Dataset``.

    import xarray as xr
    ds = xr.open_dataset("run.qel")          # or engine="qel"
    last = ds.TNPRES.isel(step=-1).values    # pulls one array

The variables follow ``File.layout()``: one per array name, with the shared
dimension ``step`` for names with one array per load step. Opening reads the
file's directory only; indexing a variable reads what it selects: the rows
(load steps) it picks and, of each, the span of elements its index covers,
all in one request.
The file (and its runner, with ``isolate=True``) is held by xarray's ``CachingFileManager``, which
keeps up to ``xarray.set_options(file_cache_maxsize=...)`` files open (128 by
default) and reopens a file when a dataset is unpickled elsewhere.
"""

from __future__ import annotations

import os
from collections.abc import Iterable
from typing import Any

import numpy
from xarray.backends import BackendArray, BackendEntrypoint, CachingFileManager
from xarray.core import indexing
from xarray.core.dataset import Dataset
from xarray.core.variable import Variable

from . import _k7m
from ._errors import Error
from ._file import File, Layout, Values
from ._file import Variable as LayoutVariable
from ._file import open as open_file
from ._k7m import STEP_DIMENSION as STEP

SUFFIX = ".qel"


def pull_ranges(f: File, ranges: list[tuple[int, int, int]]) -> list[Values]:
    """The ranges ``(number, first, count)`` of arrays of the open file
    ``f``, in order, with one request for all of them. The one place that
    reads arrays for the backend."""
    return f.read_ranges(ranges)


def element_span(key: Any, count: int) -> tuple[int, int, Any]:
    """(first, count, pick) for an outer index of a row's elements: the span
    of elements it covers, and the index that picks them from that span."""
    if isinstance(key, slice):
        picked = range(count)[key]
        if not picked:
            return 0, 0, slice(0, 0)
        low, high = sorted((picked[0], picked[-1]))
        # the span ends at the picked elements' first and last (either way round)
        return low, high - low + 1, slice(None, None, picked.step)
    if numpy.ndim(key) == 0:
        position = int(key) % count if count else int(key)
        return position, 1, 0
    positions = numpy.asarray(key) % max(count, 1)
    if positions.size == 0:
        return 0, 0, positions
    low = int(positions.min())
    return low, int(positions.max()) - low + 1, positions - low


def open_for_xarray(path: str, mode: str | None = None, **open_args: Any) -> File:
    """``k7m.open`` as CachingFileManager calls it: after unpickling it also
    passes a ``mode``, which a result file (always read-only) has no use for."""
    return open_file(path, **open_args)


# xarray's Dataset checks its subclasses in an untyped __init_subclass__.
class QelDataset(Dataset):  # type: ignore[no-untyped-call]
    """The Dataset of a result file. Its variables have an index dimension
    each, so one table of all of them would be the product of every
    dimension: ``to_dataframe`` joins the variables that share their
    dimensions, and says what to select when they do not."""

    __slots__ = ()

    def to_dataframe(self, dim_order: Any = None) -> Any:
        groups: dict[tuple[str, ...], list[str]] = {}
        for name, variable in self.data_vars.items():
            groups.setdefault(tuple(str(d) for d in variable.dims), []).append(str(name))
        if len(groups) > 1:
            choices = "; ".join(f"{names} on {dims}" for dims, names in groups.items())
            raise ValueError(
                f"the {len(self.data_vars)} variables of this result file have "
                f"{len(groups)} sets of dimensions, and one table of them all would hold "
                "every combination of their indices: select the variables of one set, "
                f"for example ds[{next(iter(groups.values()))!r}].to_dataframe() "
                f"(the sets: {choices})")
        return super().to_dataframe(dim_order)


class QelArray(BackendArray):
    """One layout variable's values, pulled from the file when indexed."""

    def __init__(self, manager: CachingFileManager[File], variable: LayoutVariable) -> None:
        self._manager = manager
        self._numbers = variable.qel_numbers
        self._rows = len(variable.dims) == 2
        self.shape: tuple[int, ...] = (len(self._numbers), variable.count) if self._rows else (variable.count,)
        self.dtype = variable.dtype

    def __getitem__(self, key: indexing.ExplicitIndexer) -> Any:
        return indexing.explicit_indexing_adapter(
            key, self.shape, indexing.IndexingSupport.OUTER, self._read
        )

    def _read(self, key: tuple[Any, ...]) -> Values:
        f: File = self._manager.acquire()
        rows, columns = key if self._rows else (0, key[0])
        picked = numpy.arange(len(self._numbers))[rows]
        first, count, pick = element_span(columns, self.shape[-1])
        spans = pull_ranges(f, [(self._numbers[p], first, count) for p in numpy.atleast_1d(picked)])
        if picked.ndim == 0 or not self._rows:
            return numpy.array(spans[0][pick])
        width = numpy.arange(self.shape[-1])[columns].shape
        out = numpy.empty((len(picked),) + width, dtype=self.dtype)
        for i, span in enumerate(spans):
            out[i] = span[pick]
        return out


def dataset_attributes(f: File, layout: Layout) -> dict[str, Any]:
    """What the dataset says of its file; ``qel export --layout netcdf``
    writes the same on its root."""
    return {
        _k7m.ATTRIBUTE_SOURCE_FILE: f.path,
        _k7m.ATTRIBUTE_PROGRAM: f.program,
        _k7m.ATTRIBUTE_TIME_STAMP: f.time_stamp,
        _k7m.ATTRIBUTE_HIGHEST_QEL_NUMBER: f.highest_qel_number,
        _k7m.ATTRIBUTE_HEADER: list(f.header),
        _k7m.ATTRIBUTE_GEOMETRY_NAMES: list(f.geometry_names),
        _k7m.ATTRIBUTE_RESULT_NAMES: list(f.result_names),
        _k7m.ATTRIBUTE_SKIPPED_ARRAYS: list(layout.skipped),
    }


def preferred_chunks(variable: LayoutVariable) -> dict[str, int]:
    """One chunk per row (per load step), the unit one read takes."""
    if variable.count == 0:
        return {}
    chunks = {variable.dims[-1]: variable.count}
    if len(variable.dims) == 2:
        chunks[variable.dims[0]] = 1
    return chunks


def lazy_variable(manager: CachingFileManager[File], variable: LayoutVariable) -> Variable:
    data = indexing.LazilyIndexedArray(QelArray(manager, variable))
    attrs = {
        _k7m.ATTRIBUTE_QEL_NUMBERS: numpy.array(variable.qel_numbers, dtype=numpy.int32),
        _k7m.ATTRIBUTE_TYPE_CODE: variable.type_code,
        _k7m.ATTRIBUTE_ARRAY_NAME: variable.array_name,
    }
    encoding = {"preferred_chunks": preferred_chunks(variable)}
    return Variable(variable.dims, data, attrs, encoding)


def uses_step(path: str, layout: Layout) -> bool:
    """Whether the layout needs the ``step`` coordinate. The layout's names
    never collide (an array named X_0 beside X, or one named step, has its
    name escaped); should two variables share one all the same, ``Error``,
    as a Dataset would silently make them one."""
    needed = any(STEP in v.dims for v in layout.variables)
    taken = {STEP} if needed else set()
    for v in layout.variables:
        if v.name in taken:
            raise Error(f"{path}: two variables would be called {v.name}")
        taken.add(v.name)
    return needed


def open_qel_dataset(path: str, drop_variables: Iterable[str] = (), **open_args: Any) -> Dataset:
    """The dataset of the result file at ``path``, its file held by a
    ``CachingFileManager`` that the dataset's ``close()`` closes."""
    manager = CachingFileManager(open_for_xarray, path, kwargs=open_args)
    try:
        f: File = manager.acquire()
        layout = f.layout()
        with_step = uses_step(path, layout)
        variables = {
            v.name: lazy_variable(manager, v)
            for v in layout.variables
            if v.name not in drop_variables
        }
        if with_step and any(STEP in v.dims for v in variables.values()):
            variables[STEP] = Variable(STEP, numpy.arange(layout.steps))
        ds = QelDataset(variables, attrs=dataset_attributes(f, layout))
    except BaseException:
        manager.close()
        raise
    ds.set_close(manager.close)
    return ds


class QelBackendEntrypoint(BackendEntrypoint):
    """QEL result files (``*.qel``) through k7m, in this process or (with
    ``isolate=True``) through its runner."""

    description = "QEL result files through k7m"
    open_dataset_parameters = (
        "filename_or_obj",
        "drop_variables",
        "runner",
        "library",
        "timeout",
        "isolate",
    )

    def open_dataset(  # type: ignore[override]  # takes paths only, and the runner's options
        self,
        filename_or_obj: str | os.PathLike[Any],
        *,
        drop_variables: str | Iterable[str] | None = None,
        runner: str | None = None,
        library: str | None = None,
        timeout: float = 30.0,
        isolate: bool | None = None,
    ) -> Dataset:
        """The result file ``filename_or_obj`` as a lazily read Dataset."""
        path = os.path.abspath(os.fspath(filename_or_obj))
        if isinstance(drop_variables, str):
            drop_variables = [drop_variables]
        return open_qel_dataset(
            path,
            set(drop_variables or ()),
            runner=runner,
            library=library,
            timeout=timeout,
            isolate=isolate,
        )

    def guess_can_open(self, filename_or_obj: Any) -> bool:
        """Whether ``filename_or_obj`` is a path ending in ``.qel``."""
        try:
            return str(os.fspath(filename_or_obj)).lower().endswith(SUFFIX)
        except TypeError:
            return False

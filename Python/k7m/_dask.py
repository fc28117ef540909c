"""Many result files at once with Dask: files handed to the workers in
batches, each worker reading them itself."""

from __future__ import annotations

import functools
import math
import os
from collections.abc import Callable, Iterable
from typing import TYPE_CHECKING, Any, TypeVar

from ._optional import require

if TYPE_CHECKING:
    import distributed

    from ._file import File, PathArgument

# Tasks per worker thread: several, so that a batch of slow files does not
# leave the other threads idle at the end, and few, so that Dask's own cost
# per task (milliseconds of scheduling and messages) does not outweigh the
# reading of small files, which takes a fraction of that.
BATCHES_PER_THREAD = 4

Result = TypeVar("Result")


def _apply(paths: list[str], func: Callable[[File], Result], open_args: dict[str, Any]) -> list[Result]:
    from ._file import open as open_file

    results = []
    for path in paths:
        with open_file(path, **open_args) as f:
            results.append(func(f))
    return results


def _threads(client: distributed.Client | None) -> int:
    """Worker threads of `client`, of the default distributed client, or of
    Dask's local schedulers (one per processor)."""
    if client is None:
        try:
            from distributed import default_client

            client = default_client()
        except (ImportError, ValueError):
            return os.cpu_count() or 1
    return max(1, sum(client.nthreads().values()))


def _batches(paths: list[str], threads: int) -> list[list[str]]:
    size = max(1, math.ceil(len(paths) / (threads * BATCHES_PER_THREAD)))
    return [paths[i : i + size] for i in range(0, len(paths), size)]


def _flat(batches: Iterable[list[Result]]) -> list[Result]:
    return [result for batch in batches for result in batch]


def map_files(
    paths: Iterable[PathArgument],
    func: Callable[[File], Result],
    client: distributed.Client | None = None,
    **open_args: Any,
) -> list[Result]:
    """Returns ``[func(f) for each file f of paths]``, computed by Dask.

    The files go to the workers in batches, a few per worker thread, and
    every file is opened by its worker (with ``isolate=True`` through a
    runner of that process), which makes it run the same on a local cluster
    or a real one (the paths must then be valid on the
    workers). The first file whose ``func`` raises ends the call with its
    exception.

    Return what you need from ``func`` (numbers, small arrays): a result
    coming back from another process is a copy.

    Args:
        paths: The result files.
        func: What to compute from each open file.
        client: A ``distributed.Client`` to run on; without one, Dask's
            current scheduler is used: a distributed client set as default,
            or else threads of this process (reads release the interpreter
            lock, so threads keep every core busy).
        open_args: ``runner``, ``library``, ``timeout``, ``isolate``: passed to
            ``k7m.open``.

    Raises:
        ModuleNotFoundError: Dask is missing (``pip install 'k7m[dask]'``).
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("map_files takes a list of paths, not one path; use [path]")
    names = [os.fsdecode(p) for p in paths]
    task = functools.partial(_apply, func=func, open_args=open_args)
    batches = _batches(names, _threads(client))
    if client is not None:
        done: Iterable[list[Result]] = client.gather(client.map(task, batches, pure=False))
    else:
        try:
            from dask.base import compute
            from dask.delayed import delayed
        except ImportError as e:
            raise require("k7m.map_files", e) from None

        done = compute(*[delayed(task, pure=False)(b) for b in batches])
    return _flat(done)

"""Many result files at once with Dask: one task per file, each worker process
reading through its own runners."""

import functools
import os


def _apply(path, func, open_args):
    from ._file import open as open_file

    with open_file(path, **open_args) as f:
        return func(f)


def map_files(paths, func, client=None, **open_args):
    """Returns ``[func(f) for each file f of paths]``, computed by Dask.

    Every task opens its own file with a runner of its worker process (an
    idle one that an earlier task of that process closed, or a new one), which
    makes it run the same on a local cluster or a real one (the paths must then
    be valid on the workers). ``client`` is a ``distributed.Client`` to run on;
    without one, Dask's current scheduler is used: a distributed client set
    as default, or else threads of this process (the reading is done by the
    runner processes, so threads keep every core busy). ``open_args``
    (``runner``, ``library``, ``timeout``) are passed to ``k7m.open``.

    Return what you need from ``func`` (numbers, small arrays): a result
    coming back from another process is a copy.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("map_files takes a list of paths, not one path; use [path]")
    paths = [os.fspath(p) for p in paths]
    task = functools.partial(_apply, func=func, open_args=open_args)
    if client is not None:
        return client.gather(client.map(task, paths, pure=False))
    import dask

    return list(dask.compute(*[dask.delayed(task, pure=False)(p) for p in paths]))

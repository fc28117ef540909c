"""Reference sets: result files described for zarr and fsspec, which then
read them with no k7m at all (the client library's ``make_references``
builds them; ``qel refs`` writes the same)."""

from __future__ import annotations

import json
import os
from collections.abc import Iterable
from typing import Any

from . import _k7m
from ._file import PathArgument
from ._locate import runner_and_library


def references(
    paths: PathArgument | Iterable[PathArgument],
    target_url: str | None = None,
    *,
    library: str | os.PathLike[str] | None = None,
) -> dict[str, Any]:
    """The reference set of the result file ``paths``, or of several files
    combined along a leading dimension ``run``: a dict of the JSON that
    ``qel refs`` writes (fsspec's version-1 reference format), to save with
    ``json.dump`` or to pass on as it is::

        refs = k7m.references("run.qel")
        ds = xarray.open_dataset("reference://", engine="zarr", backend_kwargs={
            "storage_options": {"fo": refs}, "consolidated": False})

    The dataset is the one ``xarray.open_dataset("run.qel", engine="qel")``
    gives, its chunks the arrays' bytes in the file; reading it needs zarr
    and fsspec (aiohttp over HTTP), not k7m. What a reference cannot
    describe is left out and listed in the attribute ``skipped_arrays``.

    Args:
        paths: One result file, or a list of files whose layouts agree (the
            same variables, load steps and byte order).
        target_url: Where readers find the file; a URL ending in ``/`` is a
            base, each file being at the URL followed by its file name. By
            default each file's absolute path.
        library: The result library; by default the one the runner links.

    Raises:
        Error: Layouts that differ (naming the first file that differs), a
            URL that cannot name the files, no file at all.
        FileOpenError: A file cannot be opened or is no QEL file.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    files = [os.fsencode(p) for p in paths]
    _, library_path = runner_and_library(None, library)
    text = _k7m.references(files, target_url or "", library_path)
    result: dict[str, Any] = json.loads(text)
    return result

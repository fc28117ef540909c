"""The line view of an array too long to send: the least and the greatest
value of each of a number of buckets of equal share of a range of one row,
so that a curve drawn through them, one bucket per pixel column, is exactly
what the whole range would draw. Read in pieces of ``CHUNK_BYTES``, the next
read while the last is folded in, so the server holds two pieces at a time
whatever the array's size.

Bucket ``i`` of ``n`` over elements ``first`` to ``stop - 1`` (``L`` of
them) holds elements ``first + i*L//n`` to ``first + (i+1)*L//n - 1``; a
range of fewer elements than buckets has one bucket per element. NaN values
are left out of a bucket, one of NaN alone is NaN.
"""

from __future__ import annotations

import concurrent.futures
from typing import TYPE_CHECKING, Any, NamedTuple

import numpy

from . import selection
from .tree import Dataset, Values

if TYPE_CHECKING:
    from .. import File

#: The most buckets one answer holds: more than a screen has pixel columns.
MAX_BUCKETS = 8192
#: The most one read of the reduction holds.
CHUNK_BYTES = 4 * 1024 * 1024


class Request(NamedTuple):
    """What an envelope is asked of: a row of a dataset's values, the range
    of its elements and the number of buckets."""

    dataset: Values
    row: int
    first: int
    stop: int
    buckets: int


def request(dataset: Dataset, text: str | None, buckets: str | None) -> Request:
    """The envelope that the selection ``text`` and ``buckets`` ask for: one
    row (an index in the outer dimension of two) and a range of elements
    without a step. ``SelectionError`` for anything else."""
    if not isinstance(dataset, Values):
        raise selection.SelectionError("an envelope is made of a variable's values")
    items = selection.parse(text, dataset.shape)
    row = 0
    if len(items) == 2:
        if not isinstance(items[0], int):
            raise selection.SelectionError("an envelope is made of one row: select it with an index")
        row = items[0]
    elements = items[-1]
    if isinstance(elements, int):
        elements = slice(elements, elements + 1, 1)
    if elements.step != 1:
        raise selection.SelectionError("an envelope's range has no step")
    if buckets is None or not selection.INTEGER.fullmatch(buckets) or not 1 <= int(buckets) <= MAX_BUCKETS:
        raise selection.SelectionError(f"buckets is a number of 1 to {MAX_BUCKETS}")
    return Request(dataset, row, int(elements.start), int(elements.stop), int(buckets))


def edges(first: int, stop: int, buckets: int) -> numpy.typing.NDArray[numpy.int64]:
    """Where each bucket starts, and after them ``stop``."""
    length = stop - first
    n = min(buckets, length)
    return first + (numpy.arange(n + 1, dtype=numpy.int64) * length) // max(n, 1)


def envelope(file: File, asked: Request, chunk_bytes: int = CHUNK_BYTES) -> numpy.typing.NDArray[numpy.float64]:
    """The buckets' least values, then their greatest, as one float64 array
    (2 × buckets), reading the range piece by piece."""
    starts = edges(asked.first, asked.stop, asked.buckets)
    n = len(starts) - 1
    least = numpy.full(n, numpy.nan)
    greatest = numpy.full(n, numpy.nan)
    number = asked.dataset.variable.qel_numbers[asked.row]
    chunk = max(1, chunk_bytes // asked.dataset.dtype.itemsize)
    pieces = [(at, min(at + chunk, asked.stop)) for at in range(asked.first, asked.stop, chunk)]
    with concurrent.futures.ThreadPoolExecutor(1, thread_name_prefix="k7m viewer envelope") as ahead:
        read = [ahead.submit(selection.read_range, file, number, a, b - a) for a, b in pieces[:1]]
        for i, (at, end) in enumerate(pieces):
            values = read.pop().result()
            if i + 1 < len(pieces):
                a, b = pieces[i + 1]
                read.append(ahead.submit(selection.read_range, file, number, a, b - a))
            _fold(values, at, end, starts, least, greatest)
            del values
    return numpy.concatenate([least, greatest])


def _fold(values: Any, at: int, end: int, starts: Any, least: Any, greatest: Any) -> None:
    """Folds the elements ``at`` to ``end - 1`` into the buckets they meet."""
    low = int(numpy.searchsorted(starts, at, "right")) - 1
    high = int(numpy.searchsorted(starts, end - 1, "right")) - 1
    offsets = numpy.maximum(starts[low : high + 1], at) - at
    met = slice(low, high + 1)
    least[met] = numpy.fmin(least[met], numpy.fmin.reduceat(values, offsets))
    greatest[met] = numpy.fmax(greatest[met], numpy.fmax.reduceat(values, offsets))

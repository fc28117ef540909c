"""The part of a dataset that a request names, read row by row.

A selection is h5grove's text: one item per dimension, outermost first,
separated by commas, each an index ``i`` or a range ``start:stop[:step]``
(parts may be left out); dimensions not named are taken whole. Indices and
bounds must lie inside the dataset: a selection that reaches outside it is
refused rather than clipped, so a client never mistakes a clipped answer for
what it asked.
"""

from __future__ import annotations

import math
import re
from typing import TYPE_CHECKING, Any

import numpy

import k7m

from .tree import Dataset, Values

if TYPE_CHECKING:
    from .. import File


# The most one answer may hold: the sizes come from the file's directory,
# and a damaged one must not make the server allocate without bound.
MAX_BYTES = 256 * 1024 * 1024


class SelectionError(ValueError):
    """A selection that cannot be read: malformed, outside the dataset or
    too large for one answer."""


class ArrayGone(LookupError):
    """An array of the file's directory that the file no longer holds: the
    file was replaced or cut short since it was opened."""


# ASCII digits only: str.isdigit() and int() also take other scripts' digits
# (an Arabic-Indic one is 1 to int()) and isdigit() superscripts int() refuses.
_INTEGER = re.compile(r"[0-9]{1,18}")
_BLANKS = " \t"


def _integer(text: str, what: str) -> int:
    text = text.strip(_BLANKS)
    if not _INTEGER.fullmatch(text):
        raise SelectionError(f"{what} {text!r} is not a non-negative integer")
    return int(text)


def _item(text: str, size: int, dimension: int) -> int | slice:
    """An index (int) or a slice of one dimension of ``size``."""
    parts = text.split(":")
    if len(parts) == 1:
        index = _integer(parts[0], "index")
        if index >= size:
            raise SelectionError(f"index {index} is out of range for dimension {dimension} of size {size}")
        return index
    if len(parts) > 3:
        raise SelectionError(f"{text!r} is not a range")
    start = _integer(parts[0], "start") if parts[0].strip(_BLANKS) else 0
    stop = _integer(parts[1], "stop") if parts[1].strip(_BLANKS) else size
    step = _integer(parts[2], "step") if len(parts) == 3 and parts[2].strip(_BLANKS) else 1
    if step == 0:
        raise SelectionError("a range's step must be positive")
    if start > size or stop > size or start > stop:
        raise SelectionError(f"range {text!r} is out of range for dimension {dimension} of size {size}")
    return slice(start, stop, step)


def parse(text: str | None, shape: list[int]) -> list[int | slice]:
    """The selection ``text`` as one int or slice per dimension of ``shape``."""
    items = [] if text is None or not text.strip(_BLANKS) else text.split(",")
    if len(items) > len(shape):
        raise SelectionError(f"{len(items)} items select in a dataset of {len(shape)} dimensions")
    parsed = [_item(t, size, d) for d, (t, size) in enumerate(zip(items, shape))]
    return parsed + [slice(0, size, 1) for size in shape[len(parsed) :]]


def read(file: File, dataset: Dataset, text: str | None, max_bytes: int = MAX_BYTES) -> numpy.typing.NDArray[Any]:
    """The values of ``dataset`` of ``file`` that ``text`` selects, as a new
    numpy array. ``max_bytes`` bounds the answer."""
    items = parse(text, dataset.shape)
    counts = [len(range(size)[item]) for item, size in zip(items, dataset.shape) if isinstance(item, slice)]
    size = math.prod(counts) * dataset.dtype.itemsize
    if size > max_bytes:
        raise SelectionError(f"the selection holds {size} bytes, more than the {max_bytes} of one answer")
    if isinstance(dataset, Values):
        return _values(file, dataset, items)
    positions = items[0]  # an axis: its positions are what is selected
    if isinstance(positions, slice):
        start, stop, step = (int(x) for x in (positions.start, positions.stop, positions.step))
        return numpy.arange(start, stop, step).astype(dataset.dtype, copy=False)
    return numpy.array(positions, dataset.dtype)


def _values(file: File, dataset: Values, items: list[int | slice]) -> numpy.typing.NDArray[Any]:
    """Rows are pulled one at a time and only their selected elements
    copied, so no more than one row's segment is held at once."""
    numbers = dataset.variable.qel_numbers
    rows, elements = (items[0], items[1]) if len(items) == 2 else (0, items[0])
    row_list = range(len(numbers))[rows] if isinstance(rows, slice) else [rows]
    width = len(range(dataset.shape[-1])[elements]) if isinstance(elements, slice) else None
    out = numpy.empty((len(row_list),) + (() if width is None else (width,)), dataset.dtype)
    for i, row in enumerate(row_list):
        try:
            values = file.array(numbers[row])
        except KeyError as e:
            raise ArrayGone(f"{e.args[0] if e.args else e} (the file changed since it was opened?)") from None
        except k7m.UnreadableArrayError as e:
            # Only arrays the layout can hold are served: one that cannot be
            # read now lost its data since the file was opened.
            raise ArrayGone(f"{e} (the file changed since it was opened?)") from None
        out[i] = values[elements]
    return out[0] if not isinstance(rows, slice) else out

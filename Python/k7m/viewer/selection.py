"""The part of a dataset that a request names, and the pieces it is read in.

A selection is h5grove's text: one item per dimension, outermost first,
separated by commas, each an index ``i`` or a range ``start:stop[:step]``
(parts may be left out); dimensions not named are taken whole. Indices and
bounds must lie inside the dataset: a selection that reaches outside it is
refused rather than clipped, so a client never mistakes a clipped answer for
what it asked.

An answer is read in pieces of at most ``CHUNK_BYTES``, each a partial read
of exactly the elements it returns (a strided range reads its elements one
by one, never the span between them), so that the server holds one piece of
an answer at a time and pulls no more than it sends.
"""

from __future__ import annotations

import math
import re
from collections.abc import Iterator
from typing import TYPE_CHECKING, Any, NamedTuple

import numpy

import k7m

from .tree import Dataset, Values

if TYPE_CHECKING:
    from .. import File


# The most one answer may hold: the sizes come from the file's directory,
# and a damaged one must not make the server allocate without bound.
MAX_BYTES = 256 * 1024 * 1024
# JSON costs far more per value than the binary forms, and is built whole.
MAX_JSON_BYTES = 1024 * 1024
# The most one piece of an answer holds, and how many elements of a strided
# range one piece reads (each a range of its own).
CHUNK_BYTES = 1024 * 1024
MAX_STRIDED = 16384


class SelectionError(ValueError):
    """A selection that cannot be read: malformed, outside the dataset or
    too large for one answer."""


class ArrayGone(LookupError):
    """An array of the file's directory that the file no longer holds: the
    file was replaced or cut short since it was opened."""


# ASCII digits only: str.isdigit() and int() also take other scripts' digits
# (an Arabic-Indic one is 1 to int()) and isdigit() superscripts int() refuses.
INTEGER = re.compile(r"[0-9]{1,18}")
_BLANKS = " \t"


def _integer(text: str, what: str) -> int:
    text = text.strip(_BLANKS)
    if not INTEGER.fullmatch(text):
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


class Piece(NamedTuple):
    """One read of an answer: ``elements`` elements from ``first`` taking
    every ``step``-th, of row ``row`` of a dataset's values (None for an
    axis)."""

    row: int | None
    first: int
    elements: int
    step: int


class Plan(NamedTuple):
    """What a selection asks of a dataset: its answer's shape and size."""

    dataset: Dataset
    items: list[int | slice]
    shape: tuple[int, ...]
    nbytes: int


def plan(dataset: Dataset, text: str | None, max_bytes: int | None = None) -> Plan:
    """The selection ``text`` of ``dataset``; ``max_bytes`` (by default
    MAX_BYTES) bounds the answer."""
    max_bytes = MAX_BYTES if max_bytes is None else max_bytes
    items = parse(text, dataset.shape)
    shape = tuple(len(range(size)[item]) for item, size in zip(items, dataset.shape) if isinstance(item, slice))
    size = math.prod(shape) * dataset.dtype.itemsize
    if size > max_bytes:
        raise SelectionError(
            f"the selection holds {size} bytes, more than the {max_bytes} of one answer"
            " (the viewer's Arrays of any size view shows every array)"
        )
    return Plan(dataset, items, shape, size)


def pieces(selected: Plan, chunk_bytes: int = CHUNK_BYTES) -> Iterator[Piece]:
    """The reads of the answer, in its order (C order: row after row)."""
    items, dataset = selected.items, selected.dataset
    rows: range | list[int] = [0]
    if isinstance(dataset, Values) and len(items) == 2:
        rows = range(dataset.shape[0])[items[0]] if isinstance(items[0], slice) else [items[0]]
    elements = items[-1]
    picked = range(dataset.shape[-1])[elements] if isinstance(elements, slice) else range(elements, elements + 1)
    per_piece = max(1, chunk_bytes // dataset.dtype.itemsize)
    if picked.step != 1:
        per_piece = min(per_piece, MAX_STRIDED)
    for row in rows:
        for at in range(0, len(picked), per_piece):
            count = min(per_piece, len(picked) - at)
            yield Piece(row if isinstance(dataset, Values) else None, picked[at], count, picked.step)


def read_piece(file: File, dataset: Dataset, piece: Piece) -> numpy.typing.NDArray[Any]:
    """The elements of one piece, read from the file alone."""
    if not isinstance(dataset, Values):  # an axis: its positions are what is selected
        stop = piece.first + piece.elements * piece.step
        return numpy.arange(piece.first, stop, piece.step, dtype=dataset.dtype)
    assert piece.row is not None
    number = dataset.variable.qel_numbers[piece.row]
    if piece.step == 1:
        return read_range(file, number, piece.first, piece.elements)
    ranges = [(number, piece.first + i * piece.step, 1) for i in range(piece.elements)]
    return numpy.concatenate(_gone_if_missing(lambda: file.read_ranges(ranges)))


def read_range(file: File, number: int, first: int, count: int) -> numpy.typing.NDArray[Any]:
    """Elements ``first`` to ``first + count - 1`` of array ``number``."""
    values: numpy.typing.NDArray[Any] = _gone_if_missing(lambda: file.read_ranges([(number, first, count)]))[0]
    return values


def _gone_if_missing(read: Any) -> Any:
    try:
        return read()
    except KeyError as e:
        raise ArrayGone(f"{e.args[0] if e.args else e} (the file changed since it was opened?)") from None
    except (k7m.UnreadableArrayError, IndexError) as e:
        # Only arrays the layout can hold are served: one that cannot be
        # read now lost its data since the file was opened.
        raise ArrayGone(f"{e} (the file changed since it was opened?)") from None


def read(file: File, dataset: Dataset, text: str | None, max_bytes: int | None = None) -> numpy.typing.NDArray[Any]:
    """The values of ``dataset`` of ``file`` that ``text`` selects, as a new
    numpy array. ``max_bytes`` (by default MAX_BYTES) bounds the answer."""
    selected = plan(dataset, text, max_bytes)
    out = numpy.empty(selected.nbytes // dataset.dtype.itemsize, dataset.dtype)
    at = 0
    for piece in pieces(selected):
        out[at : at + piece.elements] = read_piece(file, dataset, piece)
        at += piece.elements
    return out.reshape(selected.shape)

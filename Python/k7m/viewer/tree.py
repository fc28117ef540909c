"""A result file as the tree of entities the h5grove provider expects: the
root group, with the file's descriptive texts as attributes, holding one
dataset per variable of ``File.layout()`` (rows × elements, or elements for a
variable of one row).

Types are h5grove's: ``class`` 0 integer, 1 float, 3 string; ``order`` 0 is
little-endian (the runner hands arrays out in the machine's order).
"""

from __future__ import annotations

import sys
from typing import TYPE_CHECKING, Any

import numpy

from .. import _k7m

if TYPE_CHECKING:
    from .. import File, Variable

_ORDER = 0 if sys.byteorder == "little" else 1
_STRING = {"class": 3, "cset": 1, "strPad": 0, "vlen": True, "size": -1}


class NoSuchEntity(KeyError):
    """A path that names no entity of the file."""


def escape(name: str) -> str:
    """An array name as one segment of a path: ``%`` and ``/`` written
    ``%25`` and ``%2F`` (a name may hold any printable character)."""
    return name.replace("%", "%25").replace("/", "%2F")


def numeric_type(dtype: numpy.typing.DTypeLike) -> dict[str, int]:
    dtype = numpy.dtype(dtype)
    if dtype.kind == "f":
        return {"class": 1, "size": dtype.itemsize, "order": _ORDER}
    return {"class": 0, "size": dtype.itemsize, "order": _ORDER, "sign": 1}


def _attribute(name: str, value: Any) -> tuple[dict[str, Any], Any]:
    """(metadata, value) of one attribute: a text, a list of texts, an
    integer or a list of integers."""
    if isinstance(value, str):
        return {"name": name, "type": _STRING, "shape": []}, value
    if isinstance(value, int):
        return {"name": name, "type": numeric_type(numpy.int32), "shape": []}, value
    value = list(value)
    if all(isinstance(v, int) for v in value) and value:
        return {"name": name, "type": numeric_type(numpy.int32), "shape": [len(value)]}, value
    return {"name": name, "type": _STRING, "shape": [len(value)]}, [str(v) for v in value]


class Dataset:
    """One variable of the layout as a dataset."""

    def __init__(self, variable: Variable) -> None:
        self.variable = variable
        self.name = escape(variable.name)
        self.path = "/" + self.name
        rows = len(variable.qel_numbers)
        self.shape = [rows, variable.count] if len(variable.dims) > 1 else [variable.count]
        self.dtype = variable.dtype
        self.attributes = {
            k: _attribute(k, v)
            for k, v in (
                (_k7m.ATTRIBUTE_ARRAY_NAME, variable.array_name),
                ("dimensions", list(variable.dims)),
                (_k7m.ATTRIBUTE_QEL_NUMBERS, list(variable.qel_numbers)),
            )
        }

    def meta(self) -> dict[str, Any]:
        return {
            "name": self.name,
            "kind": "dataset",
            "type": numeric_type(self.dtype),
            "shape": self.shape,
            "attributes": [m for m, _ in self.attributes.values()],
        }


class FileTree:
    """The entities of one open ``k7m.File``, built from its directory alone
    (no array is read until a dataset's values are asked for)."""

    def __init__(self, file: File) -> None:
        self.file = file
        layout = file.layout()
        self.datasets: dict[str, Dataset] = {}
        for variable in layout.variables:
            dataset = Dataset(variable)
            self.datasets[dataset.path] = dataset
        self.root_attributes = {
            k: _attribute(k, v)
            for k, v in (
                (_k7m.ATTRIBUTE_SOURCE_FILE, file.path),
                (_k7m.ATTRIBUTE_PROGRAM, file.program),
                (_k7m.ATTRIBUTE_TIME_STAMP, file.time_stamp),
                (_k7m.ATTRIBUTE_HIGHEST_QEL_NUMBER, file.highest_qel_number),
                (_k7m.ATTRIBUTE_HEADER, file.header),
                (_k7m.ATTRIBUTE_GEOMETRY_NAMES, file.geometry_names),
                (_k7m.ATTRIBUTE_RESULT_NAMES, file.result_names),
                (_k7m.ATTRIBUTE_SKIPPED_ARRAYS, layout.skipped),
            )
        }

    def dataset(self, path: str) -> Dataset:
        """The dataset at ``path``; ``NoSuchEntity`` for any other path."""
        found = self.datasets.get(path)
        if found is None:
            raise NoSuchEntity(f"{path!r} is not a valid path")
        return found

    def _attributes_of(self, path: str) -> dict[str, tuple[dict[str, Any], Any]]:
        return self.root_attributes if path == "/" else self.dataset(path).attributes

    def meta(self, path: str) -> dict[str, Any]:
        """The metadata of the entity at ``path`` (the root lists its children)."""
        if path != "/":
            return self.dataset(path).meta()
        return {
            "name": "",
            "kind": "group",
            "attributes": [m for m, _ in self.root_attributes.values()],
            "children": [d.meta() for d in self.datasets.values()],
        }

    def attribute_values(self, path: str) -> dict[str, Any]:
        """``{name: value}`` of the attributes of the entity at ``path``."""
        return {name: value for name, (_, value) in self._attributes_of(path).items()}

    def paths(self, path: str) -> list[str]:
        """The paths of the entities at and below ``path``."""
        if path != "/":
            return [self.dataset(path).path]
        return ["/"] + list(self.datasets)

"""A result file as the tree of entities the h5grove provider expects: the
root group, with the file's descriptive texts as attributes, holding one
group per variable of ``File.layout()``. A variable's group is a NeXus
``NXdata`` group, so that h5web labels the plot's axes with the variable's
dimensions: it holds the values as a dataset of the variable's name (rows ×
elements, or elements for a variable of one row), its ``signal``, and one
axis dataset per dimension, named after it (the positions 0, 1, ...).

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


Attributes = dict[str, tuple[dict[str, Any], Any]]


class Dataset:
    """A dataset of the tree: where it is, its shape, type and attributes."""

    def __init__(self, path: str, shape: list[int], dtype: numpy.dtype[Any], attributes: Attributes) -> None:
        self.path = path
        self.name = path.rsplit("/", 1)[1]
        self.shape = shape
        self.dtype = dtype
        self.attributes = attributes

    def meta(self) -> dict[str, Any]:
        return {
            "name": self.name,
            "kind": "dataset",
            "type": numeric_type(self.dtype),
            "shape": self.shape,
            "attributes": [m for m, _ in self.attributes.values()],
        }


class Values(Dataset):
    """The values of one variable of the layout."""

    def __init__(self, group: str, variable: Variable) -> None:
        rows = len(variable.qel_numbers)
        shape = [rows, variable.count] if len(variable.dims) > 1 else [variable.count]
        attributes = _attributes(
            (_k7m.ATTRIBUTE_ARRAY_NAME, variable.array_name),
            ("dimensions", list(variable.dims)),
            (_k7m.ATTRIBUTE_QEL_NUMBERS, list(variable.qel_numbers)),
        )
        super().__init__(f"{group}/{escape(variable.name)}", shape, variable.dtype, attributes)
        self.variable = variable


class Axis(Dataset):
    """The positions along one dimension of a variable: 0, 1, ... (made on
    request, never held)."""

    def __init__(self, group: str, dimension: str, size: int) -> None:
        super().__init__(f"{group}/{escape(dimension)}", [size], numpy.dtype(numpy.int64), {})


class Group:
    """One variable: its values, the signal of an ``NXdata`` group, and the
    axes of its dimensions."""

    def __init__(self, variable: Variable) -> None:
        self.name = escape(variable.name)
        self.path = "/" + self.name
        self.values = Values(self.path, variable)
        self.axes = [
            Axis(self.path, dimension, size)
            for dimension, size in zip(variable.dims, self.values.shape)
            if escape(dimension) != self.values.name
        ]
        named = {a.name for a in self.axes}
        self.attributes = _attributes(
            ("NX_class", "NXdata"),
            ("signal", self.values.name),
            # "." for a dimension that has no axis (one named as the values)
            ("axes", [escape(d) if escape(d) in named else "." for d in variable.dims]),
        )
        self.datasets: list[Dataset] = [self.values, *self.axes]

    def meta(self, children: bool = True) -> dict[str, Any]:
        meta: dict[str, Any] = {
            "name": self.name,
            "kind": "group",
            "attributes": [m for m, _ in self.attributes.values()],
        }
        if children:
            meta["children"] = [d.meta() for d in self.datasets]
        return meta


def _attributes(*pairs: tuple[str, Any]) -> Attributes:
    return {name: _attribute(name, value) for name, value in pairs}


class FileTree:
    """The entities of one open ``k7m.File``, built from its directory alone
    (no array is read until a dataset's values are asked for)."""

    def __init__(self, file: File) -> None:
        self.file = file
        layout = file.layout()
        self.groups = {g.path: g for g in map(Group, layout.variables)}
        self.datasets = {d.path: d for g in self.groups.values() for d in g.datasets}
        self.root_attributes = _attributes(
            (_k7m.ATTRIBUTE_SOURCE_FILE, file.path),
            (_k7m.ATTRIBUTE_PROGRAM, file.program),
            (_k7m.ATTRIBUTE_TIME_STAMP, file.time_stamp),
            (_k7m.ATTRIBUTE_HIGHEST_QEL_NUMBER, file.highest_qel_number),
            (_k7m.ATTRIBUTE_HEADER, file.header),
            (_k7m.ATTRIBUTE_GEOMETRY_NAMES, file.geometry_names),
            (_k7m.ATTRIBUTE_RESULT_NAMES, file.result_names),
            (_k7m.ATTRIBUTE_SKIPPED_ARRAYS, layout.skipped),
        )

    def dataset(self, path: str) -> Dataset:
        """The dataset at ``path``; ``NoSuchEntity`` for any other path."""
        found = self.datasets.get(path)
        if found is None:
            raise NoSuchEntity(f"{path!r} is not a valid path")
        return found

    def _entity(self, path: str) -> Group | Dataset:
        return self.groups.get(path) or self.dataset(path)

    def meta(self, path: str) -> dict[str, Any]:
        """The metadata of the entity at ``path`` (a group lists its children)."""
        if path != "/":
            return self._entity(path).meta()
        return {
            "name": "",
            "kind": "group",
            "attributes": [m for m, _ in self.root_attributes.values()],
            "children": [g.meta(children=False) for g in self.groups.values()],
        }

    def attribute_values(self, path: str) -> dict[str, Any]:
        """``{name: value}`` of the attributes of the entity at ``path``."""
        attributes = self.root_attributes if path == "/" else self._entity(path).attributes
        return {name: value for name, (_, value) in attributes.items()}

    def paths(self, path: str) -> list[str]:
        """The paths of the entities at and below ``path``."""
        if path == "/":
            return ["/"] + [p for g in self.groups.values() for p in [g.path, *(d.path for d in g.datasets)]]
        entity = self._entity(path)
        return [entity.path] + ([d.path for d in entity.datasets] if isinstance(entity, Group) else [])

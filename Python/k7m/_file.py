"""Result files, read in this process or through a runner, and their arrays."""

from __future__ import annotations

import collections.abc
import operator
import os
from collections.abc import Iterable, Iterator
from typing import Any, NamedTuple, overload

import numpy
import numpy.typing

from . import _k7m, _repr
from ._errors import ClosedFileError
from ._locate import runner_and_library

#: A path as ``open`` takes it.
PathArgument = str | bytes | os.PathLike[str] | os.PathLike[bytes]
#: A delivered array: one dimension of int32, float32 or float64 values,
#: read-only (two dimensions for ``File.stack``).
Values = numpy.typing.NDArray[Any]


class Directory(NamedTuple):
    """Every array a file's directory holds, as a table of three numpy
    columns of one length, by rising QEL number."""

    #: int32: the QEL numbers.
    numbers: numpy.typing.NDArray[numpy.int32]
    #: int32: the element type codes (1 int32, 2 float32, 3 float64; 4
    #: complex and 5 character, which are not delivered); ``dtype_of`` gives
    #: a code's numpy type.
    types: numpy.typing.NDArray[numpy.int32]
    #: int64: the numbers of elements.
    counts: numpy.typing.NDArray[numpy.int64]


def dtype_of(type_code: int) -> numpy.dtype[Any]:
    """The numpy type of an element type code of ``Directory.types``."""
    return _k7m.dtype_of(int(type_code))


class ArrayInfo(NamedTuple):
    """What the file's directory says of one array, without reading it."""

    #: The numpy type of its elements: int32, float32 or float64; 'V4' for
    #: complex and 'S1' for character elements, which are not delivered.
    dtype: numpy.dtype[Any]
    #: Its number of elements.
    count: int  # type: ignore[assignment]  # a field, where tuples have a method


class Variable(NamedTuple):
    """One labelled variable of a file (see ``File.layout``)."""

    #: The variable's name: the array name, or ``NAME_<i>`` for one of a
    #: name's arrays that differ.
    name: str
    #: The file's array name.
    array_name: str
    #: Its dimensions, outermost first.
    dims: tuple[str, ...]
    #: The QEL numbers of its rows.
    qel_numbers: tuple[int, ...]
    #: The numpy type of its elements.
    dtype: numpy.dtype[Any]
    #: Elements per row.
    count: int  # type: ignore[assignment]  # a field, where tuples have a method
    #: The element type's code as the file stores it (1 integer, 2 real,
    #: 3 double).
    type_code: int


class Layout(NamedTuple):
    """A file's labelled variables (see ``File.layout``)."""

    #: The size of the shared ``step`` dimension.
    steps: int
    #: One ``Variable`` per array name (or per array, where they differ).
    variables: list[Variable]
    #: The arrays left out: "NAME" when all of a name's arrays are, else "NAME[i]".
    skipped: list[str]

class Damage(NamedTuple):
    """What makes a file damaged; both lists are empty for a sound file."""

    #: The QEL numbers of arrays whose data its directory places beyond the
    #: file's end.
    beyond_end: list[int]
    #: The reads the result library refused (its messages, such as
    #: "array 103: Cannot read from file - ...").
    refused_reads: list[str]

_INT32 = range(-(2**31), 2**31)


def open(
    path: PathArgument,
    runner: str | os.PathLike[str] | None = None,
    library: str | os.PathLike[str] | None = None,
    timeout: float = 30.0,
    reuse: bool = True,
    isolate: bool | None = None,
    map_file: bool = False,
) -> File:
    """Opens the QEL result file at ``path`` and returns a ``File``.

    By default the file is read in this process: its directory when it
    opens, each array straight from the file, and its texts and names through
    the result library (loaded into this process once) on the first question
    about them. ``isolate=True`` reads it through a runner process of the
    file's own instead: a file that crashes the library then crashes the
    runner, not this process, so choose it for files you do not trust and in
    long-lived services. Naming a ``runner`` implies it, and so does
    ``K7M_ISOLATE=1`` in the environment when ``isolate`` is not given; both
    ways answer alike.

    Through a runner, closing the file (or leaving its ``with`` block) hands
    the runner back to this process's small pool of idle runners, which the
    next ``open`` takes instead of starting one (a reused runner answers
    exactly as a fresh one); ``reuse=False``, or ``K7M_REUSE_RUNNERS=0`` in
    the environment, starts and ends a runner of the file's own.
    ``end_idle_runners()`` ends the idle ones.

    Args:
        path: The result file.
        runner: The runner program; by default the one that ``$K7M_RUNNER``
            names, else the one built or installed with this package.
        library: The result library; by default the one the runner links.
        timeout: Limit, in seconds, of every wait for the runner; Ctrl-C
            ends a wait at once.
        reuse: Whether to take an idle runner and hand it back on closing.
        isolate: Whether to read through a runner (see above); None: when a
            runner is named or ``K7M_ISOLATE`` is "1".
        map_file: In-process, whether arrays stored in the machine's byte
            order are views of one read-only mapping of the file, never
            copied; a program that cuts the file short while such an array
            lives makes reading it end this process (SIGBUS), so only for
            files nobody changes meanwhile. By default every array is read
            into memory of its own, and a cut-off file is an
            ``UnreadableArrayError``.

    Raises:
        FileOpenError: The file cannot be opened (missing, unreadable, not a
            regular file, a path the result library cannot take).
        NotQelError: It is not a QEL result file (a ``FileOpenError``).
        RunnerError: The runner cannot be started or dies.
        LibraryError: The result library cannot be loaded in-process.
    """
    return File(
        path,
        runner=runner,
        library=library,
        timeout=timeout,
        reuse=reuse,
        isolate=isolate,
        map_file=map_file,
    )


def end_idle_runners() -> int:
    """Ends the idle runners that closed files handed back for reuse and
    returns how many there were. They also end when the process exits."""
    return _k7m.end_idle_runners()


class File(collections.abc.Mapping[str, "ArraySteps"]):
    """A QEL result file, read in this process or by a runner (see ``open``).

    A mapping of the names that hold at least one array to their load steps
    (``file[name]``, an ``ArraySteps`` sequence; ``len(file)``, ``name in
    file``, ``file.keys()``, iteration); ``array_names`` lists every name of
    the file's array table, with or without data.

    Texts and lists are read once and kept; every ``array()`` or
    ``file[name][i]`` reads the array afresh: in-process into memory of its
    own, through a runner into a new shared-memory segment that the returned
    numpy array reads in place. Such arrays are read-only and stay valid
    after the file is closed; call ``.copy()`` on one to get a writable array
    of your own. Reads release the interpreter lock: threads read at once.

    In a notebook a file shows itself as a table of its names
    (``_repr_html_``); ``k7m.view(file)`` embeds the browser viewer.
    """

    #: The file's absolute path.
    path: str

    def __init__(
        self,
        path: PathArgument,
        runner: str | os.PathLike[str] | None = None,
        library: str | os.PathLike[str] | None = None,
        timeout: float = 30.0,
        reuse: bool = True,
        isolate: bool | None = None,
        map_file: bool = False,
    ) -> None:
        self.path = os.path.abspath(os.fsdecode(path))
        if isolate is None:
            isolate = runner is not None or _k7m.default_transport() == "runner"
        runner_path, library_path = runner_and_library(runner, library)
        self._names_with_arrays: dict[str, None] | None = None
        self._numbers: dict[str, tuple[int, ...]] | None = None
        self._file = _k7m.File(
            os.fsencode(path),
            "runner" if isolate else "in_process",
            runner_path,
            library_path,
            float(timeout),
            bool(reuse),
            bool(map_file),
        )

    # Opening and closing

    def close(self) -> None:
        """Closes the file: ends its runner (EXIT) or hands it back for reuse.
        Arrays already read stay valid. Closing twice does nothing."""
        self._file.close()

    @property
    def closed(self) -> bool:
        """Whether the file was closed."""
        return self._file.closed

    def __enter__(self) -> File:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return _repr.text(self)

    def _repr_html_(self) -> str:
        """The notebook's view: what the file says of itself and a table of
        its first names, from a bounded number of requests (no array read)."""
        return _repr.html_view(self)

    # A file is itself, not the sum of its arrays: comparing two must not
    # pull every array of both.
    def __eq__(self, other: object) -> bool:
        return self is other

    def __hash__(self) -> int:
        return id(self)

    # What the file says of itself

    @property
    def program(self) -> str:
        """Program that wrote the file: 'LANTOR', 'MERVIK/TIRPAN', 'DORVEN/TIRPAN' or 'UNKNOWN'."""
        return self._open().program()

    @property
    def time_stamp(self) -> str:
        """When the file was last written, as 'YYYY-MM-DD / hh-mm-ss'."""
        return self._open().time_stamp()

    @property
    def highest_qel_number(self) -> int:
        """Highest QEL number (array number) that the file's header names."""
        return self._open().highest_qel_number()

    @property
    def header(self) -> list[str]:
        """Header lines (empty lines left out)."""
        return self._open().header()

    @property
    def geometry_names(self) -> list[str]:
        """Geometry names."""
        return self._open().geometry_names()

    @property
    def result_names(self) -> list[str]:
        """Result-type names."""
        return self._open().result_names()

    @property
    def array_names(self) -> list[str]:
        """Every name of the file's array table, in its order, as the runner
        lists it: names without data included, a repeated name repeated.
        The mapping itself holds only the names with at least one array."""
        return self._open().array_names()

    @property
    def library_lines(self) -> list[str]:
        """Lines the result library printed about the file on its standard
        output (among a runner's replies, or kept from this process's
        standard output), oldest first."""
        return list(self._open().library_lines)

    @property
    def damage(self) -> Damage:
        """``Damage(beyond_end, refused_reads)``: arrays whose data lie beyond
        the file's end and reads the library refused; both empty for a sound
        file (``any(f.damage)`` tells). ``qel info`` warns of the same."""
        beyond_end, refused_reads = self._open().damage()
        return Damage(list(beyond_end), list(refused_reads))

    @property
    def runner_pid(self) -> int | None:
        """Process id of this file's runner; None when it is read in-process."""
        pid = self._file.runner_pid
        return None if pid < 0 else pid

    @property
    def isolated(self) -> bool:
        """Whether the file is read through a runner process."""
        return self._file.transport == "runner"

    # Older names, kept so that existing scripts run on.

    @property
    def timestamp(self) -> str:
        """Alias of ``time_stamp``."""
        return self.time_stamp

    @property
    def maxarrs(self) -> int:
        """Alias of ``highest_qel_number``."""
        return self.highest_qel_number

    @property
    def geometries(self) -> list[str]:
        """Alias of ``geometry_names``."""
        return self.geometry_names

    @property
    def results(self) -> list[str]:
        """Alias of ``result_names``."""
        return self.result_names

    def qelnums(self, name: str) -> list[int]:
        """Alias of ``qel_numbers``."""
        return self.qel_numbers(name)

    # Arrays

    def qel_numbers(self, name: str) -> list[int]:
        """QEL numbers of the arrays called ``name``, one per load step (an
        empty list for a name with no data).

        Raises:
            KeyError: The file does not know the name.
        """
        f = self._open()
        # Once every name's numbers were asked, they answer; before that, one
        # name is asked alone (in-process a whole list costs the result
        # library far more).
        numbers = self._numbers.get(_name(name)) if self._numbers is not None else None
        return list(numbers) if numbers is not None else f.qel_numbers(name)

    def array(self, number: int) -> Values:
        """The array with QEL number ``number`` as a read-only numpy array
        (int32, float32 or float64). Use ``.copy()`` for a writable copy.

        Raises:
            KeyError: The file holds no such array.
            UnreadableArrayError: It holds one the runner does not deliver.
        """
        return self._open().array(_number(number))

    def info(self, number: int) -> ArrayInfo:
        """``ArrayInfo(dtype, count)`` of array ``number``, read from the
        file's directory without reading the data.

        Raises:
            KeyError: The file holds no such array.
        """
        checked = _number(number)
        found = self._open().info(checked)
        if found is None:
            raise KeyError(checked)
        return ArrayInfo(*found)

    def directory(self) -> Directory:
        """Every array the file holds, as a ``Directory`` table of numpy
        columns (QEL numbers, type codes, counts) by rising QEL number, from
        the file's directory alone (``info`` answers from it too)."""
        return Directory(*self._open().directory())

    def all_qel_numbers(self) -> dict[str, list[int]]:
        """``{name: [QEL numbers]}`` of every name of the array table that can
        name an array, once each in its order: what ``qel_numbers`` gives name
        by name, in one request."""
        return {name: list(numbers) for name, numbers in self._all_numbers().items()}

    def arrays(self, numbers: Iterable[int]) -> list[Values]:
        """The arrays with these QEL numbers, in order, as read-only numpy
        arrays, read with few requests (many share one block of memory).

        Raises:
            KeyError: A number the file does not hold, before anything is read.
            UnreadableArrayError: An array that is not delivered, likewise.
        """
        return self._open().arrays([_number(n) for n in numbers])

    def read(self, number: int, index: int | slice = slice(None)) -> Values:
        """The elements of array ``number`` that ``index`` selects, read from
        the file alone: an int (negative counts from the end) gives a 1-element
        array, a slice (``slice(a, b)``, ``numpy.s_[a:b:step]``) what it
        selects, as Python slices do. Only the records that hold the span the
        index covers are read; a slice with a step reads that span and keeps
        every step-th element (a copy, not a view of the span).

        Raises:
            KeyError: The file holds no such array.
            UnreadableArrayError: It holds one the runner does not deliver.
            IndexError: An int outside the array.
        """
        checked = _number(number)
        first, count, step = _span(index, self.info(checked).count)
        (values,) = self.read_ranges([(checked, first, count)])
        if step == 1:
            return values
        picked = values[::step] if step > 0 else values[::-1][:: -step]
        return numpy.ascontiguousarray(picked)

    def read_ranges(self, ranges: Iterable[tuple[int, int, int]]) -> list[Values]:
        """For each ``(number, first, count)``: ``count`` elements of array
        ``number`` from element ``first`` (from 0), as read-only numpy arrays,
        in order, read with few requests (they share one block of memory) and
        only the file's records that hold them.

        Raises:
            KeyError: A number the file does not hold, before anything is read.
            UnreadableArrayError: An array that is not delivered, likewise.
            IndexError: A range that reaches beyond its array, likewise.
        """
        checked = []
        for number, first, count in ranges:
            first, count = operator.index(first), operator.index(count)
            if first < 0 or count < 0:
                raise IndexError(f"a range starts and counts from 0, not ({first}, {count})")
            checked.append((_number(number), first, count))
        return self._open().ranges(checked)

    def stack(self, name: str) -> Values:
        """All load steps of ``name`` as one read-only 2-D numpy array (steps
        × count), read in place where the steps lie side by side.

        Raises:
            ValueError: The steps differ in type or count.
            KeyError: The file does not know the name.
        """
        return self._open().stack(self.qel_numbers(name))

    def layout(self) -> Layout:
        """How the file's arrays line up as labelled variables, from its
        directory alone.

        Per array name one variable, with dimensions ``(NAME_index,)`` for a
        single array, ``("step", NAME_index)`` for one array per load step,
        ``(NAME_entry, NAME_index)`` for another number of alike arrays, and
        one variable ``NAME_<i>`` per array where a name's arrays differ in
        type or count. Complex and character arrays are left out and listed
        in ``skipped``.
        """
        steps, variables, skipped = self._open().variable_layout()
        return Layout(
            steps,
            [
                Variable(name, array, tuple(dims), tuple(numbers), dtype, count, code)
                for name, array, dims, numbers, dtype, count, code in variables
            ],
            list(skipped),
        )

    def __getitem__(self, name: str) -> ArraySteps:
        """``file[name]``: the arrays of that name, one per load step, as an
        ``ArraySteps`` sequence; ``file[name][i]`` pulls the one of step ``i``.

        Raises:
            KeyError: The name holds no array (or the file does not know it).
        """
        numbers = self.qel_numbers(name)
        if not numbers:
            raise KeyError(name)
        return ArraySteps(self, name, numbers)

    def __len__(self) -> int:
        return len(self._names())

    def __iter__(self) -> Iterator[str]:
        return iter(self._names())

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and name in self._names()

    # Inner workings

    def _open(self) -> _k7m.File:
        if self._file.closed:
            raise ClosedFileError(f"{self.path} is closed")
        return self._file

    def _names(self) -> dict[str, None]:
        """The names with at least one array, once each, in the file's order
        (from every name's QEL numbers, asked in one request)."""
        if self._names_with_arrays is None:
            self._names_with_arrays = {name: None for name, numbers in self._all_numbers().items() if numbers}
        return self._names_with_arrays

    def _all_numbers(self) -> dict[str, tuple[int, ...]]:
        """Every name's QEL numbers, asked once for all of them."""
        f = self._open()
        if self._numbers is None:
            self._numbers = {name: tuple(numbers) for name, numbers in f.all_qel_numbers()}
        return self._numbers

    def _step(self, name: str, index: int) -> Values:
        return self._open().step(name, index)


def _name(name: object) -> str:
    if not isinstance(name, str):
        raise TypeError(f"an array name is a str, not {type(name).__name__}")
    return name


def _span(index: int | slice, size: int) -> tuple[int, int, int]:
    """(first, count, step) of the elements of an array of ``size`` that
    ``index`` selects: the span from the lowest to the highest, and the step
    that picks them from it (negative: from its end)."""
    if not isinstance(index, slice):
        position = operator.index(index)
        if position < 0:
            position += size
        if not 0 <= position < size:
            raise IndexError(f"index {index} is out of range for an array of {size}")
        return position, 1, 1
    picked = range(size)[index]
    if not picked:
        return 0, 0, 1
    low, high = min(picked[0], picked[-1]), max(picked[0], picked[-1])
    return low, high - low + 1, picked.step


def _number(number: int) -> int:
    checked = operator.index(number)
    if checked not in _INT32:
        raise KeyError(checked)
    return checked


class ArraySteps(collections.abc.Sequence[Values]):
    """The arrays called ``name`` in a file, one per load step.

    ``steps[i]`` pulls step ``i`` (negative ``i`` counts from the end; a
    slice gives a list); ``IndexError`` outside the list.
    """

    #: The array name.
    name: str
    #: The QEL numbers of its load steps.
    numbers: tuple[int, ...]

    def __init__(self, file: File, name: str, numbers: Iterable[int]) -> None:
        self._file = file
        self.name = name
        self.numbers = tuple(numbers)

    def __len__(self) -> int:
        return len(self.numbers)

    @overload
    def __getitem__(self, index: int) -> Values: ...

    @overload
    def __getitem__(self, index: slice) -> list[Values]: ...

    def __getitem__(self, index: int | slice) -> Values | list[Values]:
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self.numbers)))]
        position = operator.index(index)
        if position < 0:
            position += len(self.numbers)
        if not 0 <= position < len(self.numbers):
            raise IndexError(f"{self.name} has {len(self.numbers)} load steps")
        return self._file._step(self.name, position)

    def __iter__(self) -> Iterator[Values]:
        return (self[i] for i in range(len(self.numbers)))

    def __repr__(self) -> str:
        return f"<k7m.ArraySteps {self.name} {list(self.numbers)}>"

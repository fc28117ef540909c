"""Result files opened through a runner, and their arrays."""

import collections
import collections.abc
import operator
import os

import numpy

from . import _k7m
from ._errors import ClosedFileError
from ._locate import runner_and_library

ArrayInfo = collections.namedtuple("ArrayInfo", "dtype count")
ArrayInfo.__doc__ = """What the file's directory says of one array: the numpy
dtype of its elements (int32, float32, float64; 'V4' for complex and 'S1' for
character elements, which are not delivered) and its number of elements."""

Variable = collections.namedtuple("Variable", "name array_name dims qel_numbers dtype count")
Variable.__doc__ = """One labelled variable of a file: its name, the file's array name,
its dimensions (outermost first), the QEL numbers of its rows, the dtype of
its elements and their count per row."""
Layout = collections.namedtuple("Layout", "steps variables skipped")
Layout.__doc__ = """A file's labelled variables: the size of the shared ``step``
dimension, the ``Variable`` list, and the arrays left out ("NAME" or
"NAME[i]")."""
Damage = collections.namedtuple("Damage", "beyond_end refused_reads")
Damage.__doc__ = """What makes a file damaged: the QEL numbers of arrays whose data
its directory places beyond the file's end, and the reads the result library
refused (its messages, such as "array 103: Cannot read from file - ...").
Both lists are empty for a sound file."""

_DTYPES = {
    1: numpy.dtype(numpy.int32),
    2: numpy.dtype(numpy.float32),
    3: numpy.dtype(numpy.float64),
    4: numpy.dtype("V4"),
    5: numpy.dtype("S1"),
}
_INT32 = range(-(2**31), 2**31)


def open(path, runner=None, library=None, timeout=30.0, reuse=True):
    """Opens the QEL result file at ``path`` and returns a ``File``.

    Each open file has a runner process of its own. Closing the file (or
    leaving its ``with`` block) hands the runner back to this process's small
    pool of idle runners, which the next ``open`` takes instead of starting
    one (a reused runner answers exactly as a fresh one); ``reuse=False``, or
    ``K7M_REUSE_RUNNERS=0`` in the environment, starts and ends a runner of
    the file's own. ``end_idle_runners()`` ends the idle ones. ``runner`` and
    ``library`` name the runner program and result library; by default those
    built or installed with this package. ``timeout`` limits, in seconds,
    every wait for the runner; Ctrl-C ends a wait at once.

    Raises ``FileOpenError`` when the file cannot be opened (missing,
    unreadable, not a regular file, a path the result library cannot take),
    ``NotQelError`` (a ``FileOpenError``) when it is not a QEL result file,
    ``RunnerError`` when the runner cannot be started or dies.
    """
    return File(path, runner=runner, library=library, timeout=timeout, reuse=reuse)


def end_idle_runners():
    """Ends the idle runners that closed files handed back for reuse and
    returns how many there were. They also end when the process exits."""
    return _k7m.end_idle_runners()


class File(collections.abc.Mapping):
    """A QEL result file served by its own runner process: a mapping of the
    file's array names to their load steps (``file[name]``, an ``ArraySteps``
    sequence; ``len(file)``, ``name in file``, ``file.keys()``, iteration).

    Texts and lists are read once and kept; every ``array()`` or
    ``file[name][i]`` pulls the array afresh into a new shared-memory segment
    that the returned numpy array reads in place (no copy). Such arrays are
    read-only and stay valid after the file is closed; call ``.copy()`` on one
    to get a writable array of your own.
    """

    def __init__(self, path, runner=None, library=None, timeout=30.0, reuse=True):
        self.path = os.path.abspath(os.fspath(path))
        runner, library = runner_and_library(runner, library)
        self._file = _k7m.File(
            os.fsencode(os.fspath(path)), runner, library, float(timeout), bool(reuse)
        )

    # Opening and closing

    def close(self):
        """Ends the runner (EXIT) or hands it back for reuse. Arrays already
        pulled stay valid. Closing twice does nothing."""
        self._file.close()

    @property
    def closed(self):
        return self._file.closed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return f"<k7m.File {self.path!r} ({state})>"

    # A file is itself, not the sum of its arrays: comparing two must not
    # pull every array of both.
    __eq__ = object.__eq__
    __hash__ = object.__hash__

    # What the file says of itself

    @property
    def program(self):
        """Program that wrote the file: 'LANTOR', 'MERVIK/TIRPAN', 'DORVEN/TIRPAN' or 'UNKNOWN'."""
        return self._open().program()

    @property
    def timestamp(self):
        """When the file was last written, as 'YYYY-MM-DD / hh-mm-ss'."""
        return self._open().time_stamp()

    @property
    def maxarrs(self):
        """Highest array number of the file."""
        return self._open().highest_qel_number()

    @property
    def header(self):
        """Header lines (empty lines left out)."""
        return self._open().header()

    @property
    def geometries(self):
        """Geometry names."""
        return self._open().geometry_names()

    @property
    def results(self):
        """Result-type names."""
        return self._open().result_names()

    @property
    def array_names(self):
        """Names of the file's arrays, in the order of its array table."""
        return self._open().array_names()

    @property
    def library_lines(self):
        """Lines the result library printed among the runner's replies (its
        messages about the file), oldest first."""
        return list(self._open().library_lines)

    @property
    def damage(self):
        """``Damage(beyond_end, refused_reads)``: arrays whose data lie beyond
        the file's end and reads the library refused; both empty for a sound
        file (``any(f.damage)`` tells). ``qel info`` warns of the same."""
        beyond_end, refused_reads = self._open().damage()
        return Damage(list(beyond_end), list(refused_reads))

    @property
    def runner_pid(self):
        """Process id of this file's runner."""
        return self._file.runner_pid

    # Arrays

    def qelnums(self, name):
        """QEL numbers of the array called ``name``, one per load step (an
        empty list for a name with no data). ``KeyError`` for a name the file
        does not know."""
        return self._open().qel_numbers(_name(name))

    def array(self, number):
        """The array with QEL number ``number`` as a read-only numpy array
        (int32, float32 or float64) that reads the runner's segment in place.
        Use ``.copy()`` for a writable copy. ``KeyError`` when the file holds
        no such array; ``UnreadableArrayError`` when it holds one the runner
        does not deliver."""
        return self._open().array(_number(number))

    def info(self, number):
        """``ArrayInfo(dtype, count)`` of array ``number``, read from the
        file's directory without reading the data. ``KeyError`` when the file
        holds no such array."""
        number = _number(number)
        found = self._open().info(number)
        if found is None:
            raise KeyError(number)
        type_code, count = found
        return ArrayInfo(_DTYPES[type_code], count)

    def directory(self):
        """Every array the file holds as ``{number: ArrayInfo}`` by rising QEL
        number, from the file's directory alone (read once; ``info`` answers
        from it afterwards)."""
        return {
            number: ArrayInfo(_DTYPES[code], count)
            for number, code, count in self._open().directory()
        }

    def arrays(self, numbers):
        """The arrays with these QEL numbers, in order, as read-only numpy
        arrays, read with few requests to the runner (many share one
        segment). ``KeyError`` for a number the file does not hold and
        ``UnreadableArrayError`` for an array that is not delivered, both
        before anything is read."""
        return self._open().arrays([_number(n) for n in numbers])

    def stack(self, name):
        """All load steps of ``name`` as one read-only 2-D numpy array (steps
        × count), read in place where the runner placed the steps side by
        side. ``ValueError`` when the steps differ in type or count;
        ``KeyError`` for a name the file does not know."""
        return self._open().stack(self.qelnums(name))

    def layout(self):
        """How the file's arrays line up as labelled variables (``Layout``),
        from its directory alone: per array name one variable, with
        dimensions ``(NAME_index,)`` for a single array, ``("step",
        NAME_index)`` for one array per load step, ``(NAME_entry, NAME_index)``
        for another number of alike arrays, and one variable ``NAME_<i>`` per
        array where a name's arrays differ in type or count. Complex and
        character arrays are left out and listed in ``skipped``."""
        steps, variables, skipped = self._open().variable_layout()
        return Layout(
            steps,
            [
                Variable(name, array, tuple(dims), tuple(numbers), _DTYPES[code], count)
                for name, array, dims, numbers, code, count in variables
            ],
            list(skipped),
        )

    def __getitem__(self, name):
        """``file[name]``: the arrays of that name, one per load step, as an
        ``ArraySteps`` sequence; ``file[name][i]`` pulls the one of step ``i``."""
        return ArraySteps(self, name, self.qelnums(name))

    def __len__(self):
        return len(self._names())

    def __iter__(self):
        return iter(self._names())

    def __contains__(self, name):
        return isinstance(name, str) and name in self._names()

    # Inner workings

    def _open(self):
        if self._file.closed:
            raise ClosedFileError(f"{self.path} is closed")
        return self._file

    def _names(self):
        """The array names once each, in the file's order."""
        return list(dict.fromkeys(self.array_names))

    def _step(self, name, index):
        return self._open().step(name, index)


def _name(name):
    if not isinstance(name, str):
        raise TypeError(f"an array name is a str, not {type(name).__name__}")
    return name


def _number(number):
    number = operator.index(number)
    if number not in _INT32:
        raise KeyError(number)
    return number


class ArraySteps(collections.abc.Sequence):
    """The arrays called ``name`` in a file, one per load step. ``steps[i]``
    pulls step ``i`` (negative ``i`` counts from the end; a slice gives a
    list); ``IndexError`` outside the list. ``numbers`` are their QEL numbers."""

    def __init__(self, file, name, numbers):
        self._file = file
        self.name = name
        self.numbers = tuple(numbers)

    def __len__(self):
        return len(self.numbers)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self.numbers)))]
        index = operator.index(index)
        if index < 0:
            index += len(self.numbers)
        if not 0 <= index < len(self.numbers):
            raise IndexError(f"{self.name} has {len(self.numbers)} load steps")
        return self._file._step(self.name, index)

    def __iter__(self):
        return (self[i] for i in range(len(self.numbers)))

    def __repr__(self):
        return f"<k7m.ArraySteps {self.name} {list(self.numbers)}>"

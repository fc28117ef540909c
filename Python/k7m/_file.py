"""Result files opened through a runner, and their arrays."""

import builtins
import collections
import operator
import os
import re

import numpy

from . import _k7m
from ._errors import (
    ClosedFileError,
    FileOpenError,
    NotQelError,
    ProtocolError,
    UnreadableArrayError,
)
from ._locate import runner_and_library

ArrayInfo = collections.namedtuple("ArrayInfo", "dtype count")
ArrayInfo.__doc__ = """What the file's directory says of one array: the numpy
dtype of its elements (int32, float32, float64; 'V4' for complex and 'S1' for
character elements, which are not delivered) and its number of elements."""

_DTYPES = {
    1: numpy.dtype(numpy.int32),
    2: numpy.dtype(numpy.float32),
    3: numpy.dtype(numpy.float64),
    4: numpy.dtype("V4"),
    5: numpy.dtype("S1"),
}
_TYPE_NAMES = {4: "complex", 5: "character"}
_INT32 = range(-(2**31), 2**31)
# The result library uses at most this many bytes of a path: a longer one
# would open a cut-off name, so it is refused.
_PATH_LIMIT = 255
# What an array name on a file can be: 1 to 8 characters from "!" to "~".
_NAME = re.compile(r"[!-~]{1,8}")


def open(path, runner=None, library=None, timeout=30.0):
    """Opens the QEL result file at ``path`` and returns a ``File``.

    Each open file has a runner process of its own; closing the file (or
    leaving its ``with`` block) ends it. ``runner`` and ``library`` name the
    runner program and result library; by default those built or installed
    with this package. ``timeout`` limits, in seconds, every wait for the
    runner.

    Raises ``FileOpenError`` when the file cannot be opened, ``NotQelError``
    (a ``FileOpenError``) when it is not a QEL result file, ``RunnerError``
    when the runner cannot be started or dies.
    """
    return File(path, runner=runner, library=library, timeout=timeout)


def _encoded_path(path):
    """The absolute path as the bytes the runner is given."""
    absolute = os.path.abspath(os.fspath(path))
    encoded = os.fsencode(absolute)
    if any(c in encoded for c in b"\n\r\0"):
        raise FileOpenError(
            f"a line break or NUL in a path cannot be given to the runner: {absolute!r}"
        )
    if len(encoded) > _PATH_LIMIT:
        raise FileOpenError(
            f"path longer than {_PATH_LIMIT} bytes, which the result library cannot open: {absolute}"
        )
    try:
        with builtins.open(encoded, "rb"):
            pass
    except OSError as e:
        raise FileOpenError(e.errno, e.strerror, os.fsdecode(absolute)) from None
    return absolute, encoded


def _library_reason(lines):
    """The message text of the first numbered file-library message, if any."""
    for i, line in enumerate(lines[:-1]):
        if "Msg_no" in line:
            return lines[i + 1].strip(" *")
    return None


class File:
    """A QEL result file served by its own runner process.

    Texts and lists are read once and kept; every ``array()`` or ``file[name][i]``
    pulls the array afresh into a new shared-memory segment that the returned
    numpy array reads in place (no copy). Such arrays are read-only and stay
    valid after the file is closed; call ``.copy()`` on one to get a writable
    array of your own.
    """

    def __init__(self, path, runner=None, library=None, timeout=30.0):
        self.path, encoded = _encoded_path(path)
        runner, library = runner_and_library(runner, library)
        self._session = _k7m.RunnerSession(runner, library, float(timeout))
        self._texts = {}
        self._lists = {}
        self._numbers = {}
        try:
            found, _ = self._session.initialize(encoded)
            if not found:
                raise FileOpenError(f"the runner cannot open {self.path}")
            self._maxarrs = self._integer(self._session.call("GET_MAXARRS"))
            if self._maxarrs <= 0:
                lines = self._session.library_lines
                reason = _library_reason(lines)
                raise NotQelError(
                    f"{self.path} is not a QEL result file" + (f": {reason}" if reason else ""),
                    lines,
                )
        except BaseException:
            self._session.close()
            raise

    # Opening and closing

    def close(self):
        """Ends the runner (EXIT). Arrays already pulled stay valid. Closing
        twice does nothing."""
        self._session.close()

    @property
    def closed(self):
        return self._session.closed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return f"<k7m.File {self.path!r} ({state})>"

    # What the file says of itself

    @property
    def program(self):
        """Program that wrote the file: 'LANTOR', 'MERVIK/TIRPAN', 'DORVEN/TIRPAN' or 'UNKNOWN'."""
        return self._text("GET_PROGRAM")

    @property
    def timestamp(self):
        """When the file was last written, as 'YYYY-MM-DD / hh-mm-ss'."""
        return self._text("GET_TIMESTAMP")

    @property
    def maxarrs(self):
        """Highest array number of the file."""
        self._check_open()
        return self._maxarrs

    @property
    def header(self):
        """Header lines (empty lines left out)."""
        return self._list("GET_HEADER")

    @property
    def geometries(self):
        """Geometry names."""
        return self._list("GET_GEOMNAMES")

    @property
    def results(self):
        """Result-type names."""
        return self._list("GET_RESNAMES")

    @property
    def array_names(self):
        """Names of the file's arrays, in the order of its array table."""
        return self._list("GET_ARRNAMS")

    @property
    def library_lines(self):
        """Lines the result library printed among the runner's replies (its
        messages about the file), oldest first."""
        return list(self._session.library_lines)

    @property
    def runner_pid(self):
        """Process id of this file's runner."""
        return self._session.runner_pid

    # Arrays

    def qelnums(self, name):
        """QEL numbers of the array called ``name``, one per load step (an
        empty list for a name with no data). ``KeyError`` for a name the file
        does not know."""
        return list(self._numbers_of(name))

    def array(self, number):
        """The array with QEL number ``number`` as a read-only numpy array
        (int32, float32 or float64) that reads the runner's segment in place.
        Use ``.copy()`` for a writable copy. ``KeyError`` when the file holds
        no such array; ``UnreadableArrayError`` when it holds one the runner
        does not deliver."""
        number = self._number(number)
        array = self._session.pull_n(number)
        return self._not_pulled(number) if array is None else array

    def info(self, number):
        """``ArrayInfo(dtype, count)`` of array ``number``, read from the
        file's directory without reading the data. ``KeyError`` when the file
        holds no such array."""
        number = self._number(number)
        found = self._session.array_info(number)
        if found is None:
            raise KeyError(number)
        type_code, count = found
        return ArrayInfo(_DTYPES.get(type_code), count)

    def __getitem__(self, name):
        """``file[name]``: the arrays of that name, one per load step, as an
        ``ArraySteps`` sequence; ``file[name][i]`` pulls the one of step ``i``."""
        return ArraySteps(self, name, self._numbers_of(name))

    def __contains__(self, name):
        try:
            self._numbers_of(name)
        except (KeyError, TypeError):
            return False
        return True

    def __iter__(self):
        return iter(self.array_names)

    # Inner workings

    def _check_open(self):
        if self._session.closed:
            raise ClosedFileError(f"{self.path} is closed")

    def _text(self, what):
        self._check_open()
        if what not in self._texts:
            self._texts[what] = self._session.call(what)
        return self._texts[what]

    def _list(self, command):
        self._check_open()
        if command not in self._lists:
            self._lists[command] = tuple(self._session.list(command))
        return list(self._lists[command])

    @staticmethod
    def _integer(text):
        try:
            return int(text)
        except ValueError:
            raise ProtocolError(f"the runner answered {text!r} where a number belongs") from None

    @staticmethod
    def _number(number):
        number = operator.index(number)
        if number not in _INT32:
            raise KeyError(number)
        return number

    def _numbers_of(self, name):
        if not isinstance(name, str):
            raise TypeError(f"an array name is a str, not {type(name).__name__}")
        self._check_open()
        numbers = self._numbers.get(name)
        if numbers is None:
            if not _NAME.fullmatch(name):
                raise KeyError(name)
            numbers = tuple(self._session.qel_numbers(name))
            if not numbers and name not in self._list("GET_ARRNAMS"):
                raise KeyError(name)
            self._numbers[name] = numbers
        return numbers

    def _pull_step(self, index, name, number):
        array = self._session.pull(index, name)
        return self._not_pulled(number) if array is None else array

    def _not_pulled(self, number):
        """What a pull answered with "0" stands for: no such array, an empty
        one, or one that is not delivered."""
        found = self._session.array_info(number)
        if found is None:
            raise KeyError(number)
        type_code, count = found
        if count == 0 and type_code in (1, 2, 3):
            empty = numpy.empty(0, _DTYPES[type_code])
            empty.setflags(write=False)
            return empty
        kind = _TYPE_NAMES.get(type_code)
        if kind:
            reason = f"{kind} elements, which are not delivered"
        else:
            reason = "data the runner could not read"
        raise UnreadableArrayError(
            f"array {number} of {self.path} holds {reason}", number, type_code, count
        )


class ArraySteps:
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
        return self._file._pull_step(index, self.name, self.numbers[index])

    def __iter__(self):
        return (self[i] for i in range(len(self.numbers)))

    def __repr__(self):
        return f"<k7m.ArraySteps {self.name} {list(self.numbers)}>"

"""The exceptions of the k7m package.

Everything the package raises on its own is a ``k7m.Error``. Asking for an
array that the file does not hold raises ``KeyError`` (a number or a name) or
``IndexError`` (a load step outside a name's list) instead, as Python's own
containers do.
"""

from __future__ import annotations

from collections.abc import Iterable


class Error(Exception):
    """Base class of the package's exceptions."""


class FileOpenError(Error, OSError):
    """The result file cannot be opened (missing, unreadable, not a regular
    file, or a path the runner cannot be given)."""


class NotQelError(FileOpenError):
    """The file exists but is not a QEL result file: the file library could not
    read its header. ``library_lines`` holds what the library printed."""

    #: What the result library printed about the file.
    library_lines: list[str]

    def __init__(self, message: str, library_lines: Iterable[str] = ()) -> None:
        super().__init__(message)
        self.library_lines = list(library_lines)

    def __str__(self) -> str:
        return str(self.args[0])

    def __reduce__(self) -> tuple[type[NotQelError], tuple[str, list[str]]]:
        # keeps the lines when a Dask worker sends it back
        return type(self), (str(self), self.library_lines)


class RunnerError(Error):
    """The runner could not be started, died, or stopped answering in time."""


class LibraryError(Error):
    """The result library could not be loaded into this process (a file read
    in-process), or lacks a function it is called through."""


class ProtocolError(Error):
    """The runner answered something the protocol does not allow, or named a
    shared-memory segment of another user or one that others may write to."""


class UnreadableArrayError(Error):
    """The file holds the array, but the runner does not deliver it: its
    elements are complex or characters, or its data cannot be read."""

    #: The array's QEL number.
    number: int
    #: The code of its element type as the file stores it.
    type_code: int
    #: Its number of elements.
    count: int

    def __init__(self, message: str, number: int, type_code: int, count: int) -> None:
        super().__init__(message)
        self.number = number
        self.type_code = type_code
        self.count = count

    def __reduce__(self) -> tuple[type[UnreadableArrayError], tuple[str, int, int, int]]:
        return type(self), (str(self), self.number, self.type_code, self.count)


class ResourceError(Error, MemoryError):
    """The system refused what a call needed (memory, a mapping, a
    descriptor); the file stays usable, and a later call may work."""


class ClosedFileError(Error, ValueError):
    """An operation on a result file that was closed."""

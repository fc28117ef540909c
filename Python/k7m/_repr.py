"""How a ``File`` shows itself: a one-screen text for the console and an
HTML table for notebooks.

Both stay cheap on a file of any size: they read no array and make a
bounded number of requests (its texts, the list of names, the QEL numbers
of every name in one request where the file has at most ``EXAMINED`` names,
else those of the first ``EXAMINED`` names one by one, and the first
array's type of at most ``EXAMINED`` names).
"""

from __future__ import annotations

import html
from typing import TYPE_CHECKING, Any, NamedTuple

import numpy

from ._errors import Error

if TYPE_CHECKING:
    from ._file import File

#: Names whose QEL numbers a view asks for at most.
EXAMINED = 400
#: Rows of the notebook's table at most.
HTML_ROWS = 50
#: Rows of the text at most, so that it fits one screen.
TEXT_ROWS = 12


class Row(NamedTuple):
    """One name with data: its load steps, and its first array's type and element count."""

    name: str
    steps: int
    type: str
    elements: int


class Summary(NamedTuple):
    """What a view shows of an open file."""

    program: str
    time_stamp: str
    highest_qel_number: int
    names: int  # distinct names of the array table
    examined: int  # of them, those asked for their QEL numbers
    rows: list[Row]  # the first names with data, at most the rows asked for
    with_arrays: int | None  # how many names have data, where that is known


def type_text(dtype: numpy.dtype[Any]) -> str:
    """A dtype as the views show it: its name where the arrays are delivered."""
    if dtype.kind in "iuf":
        return str(dtype.name)
    return f"{dtype.str[1:]} (not delivered)"


def summary(f: File, rows: int) -> Summary:
    """The summary of open ``f`` with at most ``rows`` rows."""
    names = list(dict.fromkeys(f.array_names))
    known = f._names_with_arrays  # the mapping's names, when asked for before
    candidates = list(known) if known is not None else names[:EXAMINED]
    # Every name's numbers come in one request, but on a file of many names
    # that one costs more than asking the few names looked at.
    every = f._all_numbers() if known is not None or len(names) <= EXAMINED else None
    found: list[Row] = []
    examined = 0
    for name in candidates:
        if len(found) == rows:
            break
        examined += 1
        numbers = every.get(name, ()) if every is not None else _numbers(f, name)
        if numbers:
            info = f.info(numbers[0])
            found.append(Row(name, len(numbers), type_text(info.dtype), info.count))
    with_arrays: int | None
    if known is not None:
        examined, with_arrays = len(names), len(known)
    else:
        with_arrays = len(found) if examined == len(names) else None
    return Summary(f.program, f.time_stamp, f.highest_qel_number, len(names), examined, found, with_arrays)


def _numbers(f: File, name: str) -> list[int]:
    """The QEL numbers of ``name``, none for a name of the table that cannot
    name an array."""
    try:
        return f.qel_numbers(name)
    except KeyError:
        return []


def _footnote(s: Summary, shown: int) -> str:
    """How the names shown stand to the file's."""
    if s.with_arrays is not None:
        return f"{shown} of {s.with_arrays} names with arrays shown; {s.names} names in the file"
    return f"the first {shown} names with arrays shown; {s.examined} of {s.names} names looked at"


def _state(f: File) -> tuple[Summary | None, str]:
    """The summary (None for a closed file or a failing runner) and the word
    to show in its place."""
    if f.closed:
        return None, "closed"
    try:
        return summary(f, HTML_ROWS), "open"
    except Error as e:
        return None, f"open; the runner failed: {e}"


def text(f: File) -> str:
    """The console's repr: one line, and for an open file its texts and the
    first names with arrays."""
    s, state = _state(f)
    if s is None:
        return f"<k7m.File {f.path!r} ({state})>"
    lines = [
        f"<k7m.File {f.path!r}>",
        f"  program {s.program}, written {s.time_stamp}, highest QEL number {s.highest_qel_number}",
    ]
    width = max((len(r.name) for r in s.rows[:TEXT_ROWS]), default=0)
    for r in s.rows[:TEXT_ROWS]:
        lines.append(f"  {r.name:<{width}}  {r.steps:>4} step{'s' if r.steps != 1 else ' '}  {r.type} × {r.elements}")
    lines.append(f"  ({_footnote(s, min(len(s.rows), TEXT_ROWS))})")
    return "\n".join(lines)


_STYLE = (
    "<style>.k7m-file table{border-collapse:collapse;margin:0.3em 0}"
    ".k7m-file td,.k7m-file th{padding:0.1em 0.8em;text-align:left}"
    ".k7m-file td.n{text-align:right}</style>"
)


def html_view(f: File) -> str:
    """The notebook's view of ``f``: its texts, and a collapsible table of
    its first names with arrays."""
    s, state = _state(f)
    e = html.escape
    head = f"<strong>k7m.File</strong> <code>{e(f.path)}</code>"
    if s is None:
        return f'<div class="k7m-file">{head} ({e(state)})</div>'
    facts = "".join(
        f"<tr><th>{label}</th><td>{e(str(value))}</td></tr>"
        for label, value in (
            ("program", s.program),
            ("time stamp", s.time_stamp),
            ("highest QEL number", s.highest_qel_number),
            ("array names", s.names),
        )
    )
    body = "".join(
        f"<tr><td><code>{e(r.name)}</code></td><td class='n'>{r.steps}</td>"
        f"<td>{e(r.type)}</td><td class='n'>{r.elements}</td></tr>"
        for r in s.rows
    )
    return (
        f'<div class="k7m-file">{_STYLE}{head}<table>{facts}</table>'
        f"<details open><summary>Arrays: {e(_footnote(s, len(s.rows)))}</summary>"
        "<table><thead><tr><th>name</th><th>load steps</th><th>type</th><th>count</th></tr></thead>"
        f"<tbody>{body}</tbody></table></details></div>"
    )


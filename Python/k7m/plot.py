"""Quick look at one result as a PNG, with no display needed.

    python3 -m k7m plot FILE NAME [--step I | --reduce max|min|absmax|mean] -o OUT.png

With ``--step`` (default: the last load step) the values of that step are
drawn against their index; with ``--reduce`` one value per load step against
the load step.
"""

from __future__ import annotations

import argparse
import os
import sys
from collections.abc import Callable
from typing import TYPE_CHECKING, Any

import numpy

from ._errors import Error
from ._file import PathArgument, Values
from ._file import open as open_file

if TYPE_CHECKING:
    from matplotlib.figure import Figure

REDUCTIONS: dict[str, Callable[[Values], Any]] = {
    "max": numpy.max,
    "min": numpy.min,
    "absmax": lambda values: numpy.abs(values).max(),
    "mean": numpy.mean,
}


def reduced(values: Values, how: str) -> float:
    """One value of an array, nan for an empty one."""
    return float(REDUCTIONS[how](values)) if values.size else float("nan")


def figure(path: PathArgument, name: str, step: int = -1, reduce: str | None = None) -> Figure:
    """A matplotlib Figure of ``name`` in the file at ``path``: one step's
    values against their index, or, with ``reduce``, the reduced value of
    every load step against the step."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure
    from matplotlib.ticker import MaxNLocator

    fig = Figure(figsize=(8, 4.5), layout="constrained")
    FigureCanvasAgg(fig)  # drawn by Agg: no display, no GUI toolkit
    ax = fig.add_subplot()
    with open_file(path) as f:
        steps = f[name]
        if reduce:
            ys = [reduced(values, reduce) for values in steps]
            ax.plot(range(len(ys)), ys, marker="o")
            ax.set_xlabel("load step")
            ax.xaxis.set_major_locator(MaxNLocator(integer=True))  # no step 0.25
            ax.set_ylabel(f"{reduce} of {name}")
            what = f"{reduce} of {name} per load step"
        else:
            values = steps[step]
            ax.plot(numpy.arange(values.size), values, marker=".", linestyle="-")
            ax.set_xlabel(f"index in {name}")
            ax.set_ylabel(name)
            what = f"{name}, load step {range(len(steps))[step]}"
        ax.set_title(f"{os.path.basename(f.path)} ({f.program}): {what}")
    ax.grid(True, alpha=0.3)
    return fig


def parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m k7m plot", description=(__doc__ or "").split("\n")[0])
    p.add_argument("file", metavar="FILE", help="a QEL result file")
    p.add_argument("name", metavar="NAME", help="an array name, e.g. TNPRES")
    which = p.add_mutually_exclusive_group()
    which.add_argument("--step", type=int, default=-1, help="load step to draw (default: last)")
    which.add_argument("--reduce", choices=sorted(REDUCTIONS), help="one value per load step")
    p.add_argument("-o", "--output", required=True, metavar="OUT.png", help="the PNG to write")
    return p


def main(argv: list[str]) -> int:
    args = parser().parse_args(argv)
    try:
        fig = figure(args.file, args.name, step=args.step, reduce=args.reduce)
        fig.savefig(args.output, format="png")
    except (Error, KeyError, IndexError, OSError) as e:
        reason = e.args[0] if isinstance(e, KeyError) and e.args else e
        print(f"k7m plot: {reason}", file=sys.stderr)
        return 1
    return 0

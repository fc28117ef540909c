#!/usr/bin/python3
"""A file's notebook view (``File._repr_html_``) and text view (``repr``) on
files of 100,000 arrays, side by side with the open and close they follow.

    PYTHONPATH=build/python taskset -c 2 /usr/bin/python3 bench/Python/bench_repr.py \\
        --files build/bench/Inspector/bench_inspector_files

Two files, both the sample TIRPAN file plus 100,000 result arrays of 16 reals:
10,000 names over 10 load steps, and 100,000 names of one step. Each round
opens a file anew and times, in alternating order, open + close, open + the
HTML view + close, and open + the text view + close; a view's own cost is
its side less the open + close of the same round. A second HTML view of the
same open file (the answers then kept by the client) is timed too.
"""

import argparse
import os
import statistics
import subprocess
import tempfile

import k7m
from side_by_side import take_turns, timed

ROUNDS = 7
SHAPES = [(10_000, 10), (100_000, 1)]


def side(path, view):
    def run():
        seconds, _ = timed(lambda: _open_view_close(path, view))
        return seconds

    return run


def _open_view_close(path, view):
    with k7m.open(path) as f:
        if view is not None:
            view(f)


def again(path):
    with k7m.open(path) as f:
        f._repr_html_()
        return timed(f._repr_html_)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", required=True, help="bench_inspector_files, the writer of the files")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_repr_") as scratch:
        for names, steps in SHAPES:
            path = os.path.join(scratch, f"many_{names}x{steps}.qel")
            subprocess.run([args.files, "many", path, str(names), str(steps)], check=True)
            sides = {
                "open + close": side(path, None),
                "open + HTML view + close": side(path, lambda f: f._repr_html_()),
                "open + text view + close": side(path, repr),
            }
            times = take_turns(sides, ROUNDS)
            base = statistics.median(times["open + close"])
            print(f"{names} names x {steps} steps ({os.path.getsize(path) >> 20} MiB), median of {ROUNDS}:")
            for name, seconds in times.items():
                median = statistics.median(seconds)
                extra = "" if name == "open + close" else f", the view itself {1000 * (median - base):.1f} ms"
                print(f"  {name:26} {1000 * median:7.1f} ms ({median / base:.2f}x open + close{extra})")
            print(f"  HTML view again          {1000 * statistics.median(again(path) for _ in range(ROUNDS)):7.1f} ms")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A 256 MiB array into numpy and summed: k7m's zero-copy view of the runner's
segment against numpy.fromfile of the same bytes, side by side in one run.

    PYTHONPATH=build/python /usr/bin/python3 bench/Python/bench_view_vs_fromfile.py \\
        --baseline build/bench/Python/bench_python_baseline [--rounds 7]

The array's bytes lie from byte 4096 of the written file (its first data record);
the script checks that both sides see the same sum before it times them.
"""

import argparse
import os
import statistics
import subprocess
import tempfile

import numpy

import k7m
from side_by_side import take_turns, timed

COUNT = 32 * 1024 * 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--baseline", required=True, help="bench_python_baseline program")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_view_") as scratch:
        path = os.path.join(scratch, "big.qel")
        subprocess.run([args.baseline, "write", path], check=True)
        with k7m.open(path) as f:
            expected = f.array(1).sum()
            with open(path, "rb") as raw:  # where the array's bytes start
                first = f.array(1)[:4].tobytes()
                data = raw.read()
                offset = data.find(first)
            if offset < 0:
                raise RuntimeError("the array's bytes are not stored as read")

            def view():
                return f.array(1).sum()

            def fromfile():
                return numpy.fromfile(path, dtype=numpy.float64, count=COUNT, offset=offset).sum()

            if fromfile() != expected:
                raise RuntimeError("fromfile reads other values")
            times = take_turns({"k7m view + sum": lambda: timed(view)[0],
                                "numpy.fromfile + sum": lambda: timed(fromfile)[0]},
                               args.rounds)
    print(f"load average: {os.getloadavg()[0]:.2f}; medians of {args.rounds} rounds (ms)")
    med = {name: statistics.median(t) * 1000 for name, t in times.items()}
    for name, value in med.items():
        print(f"| {name} | {value:.0f} |")
    print(f"ratio: {med['k7m view + sum'] / med['numpy.fromfile + sum']:.2f}")


if __name__ == "__main__":
    main()

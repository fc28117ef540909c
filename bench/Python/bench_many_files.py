#!/usr/bin/python3
"""Many small result files from Python, side by side in one run: k7m (open,
one array's maximum, close; with and without runner reuse) against h5py on
`qel export`'s copies of the same files; and k7m.open + close against
h5py.File open + close.

    PYTHONPATH=build/python /usr/bin/python3 bench/Python/bench_many_files.py \\
        --samples build/tools/sample_files/qel_sample_files --qel build/bin/qel [--files 40]

The files are copies of the sample tirpan.qel in a scratch folder; each round
runs every side once over all of them, in alternating order. With
--baseline-runner and --baseline-library, k7m.open + close through another
build's runner and library (say, of an earlier commit) is timed as one more side.
"""

import argparse
import os
import statistics
import tempfile

import h5py

import k7m
from side_by_side import add_copy_arguments, take_turns, timed, tirpan_copies

ROUNDS = 5


def k7m_max(path, reuse):
    with k7m.open(path, reuse=reuse) as f:
        return f["TNPRES"][0].max()


def h5_max(path):
    with h5py.File(path, "r") as f:
        return f["TNPRES/0"][()].max()


def k7m_open_close(path):
    k7m.open(path).close()


def h5_open_close(path):
    h5py.File(path, "r").close()


def rate(work, paths):
    return len(paths) / timed(lambda: [work(p) for p in paths])[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    add_copy_arguments(parser, files=40)
    parser.add_argument("--baseline-runner",
                        help="with --baseline-library: another build's runner, timed beside")
    parser.add_argument("--baseline-library", help="that build's result library")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_many_") as scratch:
        qels, h5s = tirpan_copies(args, scratch)
        sides = {
            "k7m reused": lambda: rate(lambda p: k7m_max(p, True), qels),
            "k7m fresh": lambda: rate(lambda p: k7m_max(p, False), qels),
            "h5py": lambda: rate(h5_max, h5s),
            "k7m open+close": lambda: rate(k7m_open_close, qels),
            "h5py open+close": lambda: rate(h5_open_close, h5s),
        }
        if args.baseline_runner and args.baseline_library:
            def baseline_open_close(path):
                k7m.open(path, runner=args.baseline_runner,
                         library=args.baseline_library).close()
            sides["baseline open+close"] = lambda: rate(baseline_open_close, qels)
        print(f"load average at start: {os.getloadavg()[0]:.2f}")
        rates = take_turns(sides, ROUNDS)
        k7m.end_idle_runners()
        print(f"load average at end: {os.getloadavg()[0]:.2f}")
        med = {name: statistics.median(v) for name, v in rates.items()}
        print(f"\n{args.files} files, medians of {ROUNDS} rounds, files per second")
        for name, value in med.items():
            print(f"| {name} | {value:.0f} |")
        print(f"\nk7m reused / h5py rate: {med['k7m reused'] / med['h5py']:.3f}")
        print(f"k7m fresh / h5py rate: {med['k7m fresh'] / med['h5py']:.3f}")
        print(f"k7m open+close time / h5py open+close time: "
              f"{med['h5py open+close'] / med['k7m open+close']:.1f}")
        if "baseline open+close" in med:
            print(f"baseline open+close time / h5py open+close time: "
                  f"{med['h5py open+close'] / med['baseline open+close']:.1f}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Many small result files on a distributed.LocalCluster, side by side in one
run: k7m.map_files (open, one array's maximum, close; the files in batches,
each worker process reusing its idle runners) against the same work done by
h5py on `qel export`'s copies of the same files, mapped on the same cluster
one task per file (client.map, as a user would) and in map_files' batches;
and k7m one task per file.

    PYTHONPATH=build/python /usr/bin/python3 bench/Python/bench_map_files.py \\
        --samples build/tools/sample_files/qel_sample_files --qel build/bin/qel \\
        [--files 200] [--workers 2]

Each round maps every file once per side, in alternating order; the first
round of each side warms the workers (imports, runners) and is not counted.
"""

import argparse
import os
import statistics
import tempfile

import h5py
from distributed import Client, LocalCluster

import k7m
from k7m._dask import _batches, _flat, _threads
from side_by_side import add_copy_arguments, take_turns, timed, tirpan_copies

ROUNDS = 6
BATCHED_H5PY = "h5py in map_files' batches"


def k7m_max(f):
    return float(f["TNPRES"][0].max())


def h5_max(path):
    with h5py.File(path, "r") as f:
        return float(f["TNPRES/0"][()].max())


def h5_max_all(paths):
    return [h5_max(p) for p in paths]


def k7m_max_one(path):
    with k7m.open(path) as f:
        return k7m_max(f)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    add_copy_arguments(parser, files=200)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_map_") as scratch:
        qels, h5s = tirpan_copies(args, scratch)
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            sides = {
                "k7m.map_files": lambda: timed(
                    lambda: k7m.map_files(qels, k7m_max, client=client)),
                "h5py on client.map": lambda: timed(
                    lambda: client.gather(client.map(h5_max, h5s, pure=False))),
                BATCHED_H5PY: lambda: timed(lambda: _flat(client.gather(
                    client.map(h5_max_all, _batches(h5s, _threads(client)), pure=False)))),
                "k7m on client.map": lambda: timed(
                    lambda: client.gather(client.map(k7m_max_one, qels, pure=False))),
            }
            print(f"load average at start: {os.getloadavg()[0]:.2f}")
            # The first round warms the workers and is not counted.
            turns = take_turns(sides, ROUNDS + 1)
            print(f"load average at end: {os.getloadavg()[0]:.2f}")
            answers = {name: runs[-1][1] for name, runs in turns.items()}
            if any(a != answers["k7m.map_files"] for a in answers.values()):
                raise SystemExit("the sides answered differently")
        rates = {name: args.files / statistics.median(took for took, _ in runs[1:])
                 for name, runs in turns.items()}
        print(f"\n{args.files} files, {args.workers} worker processes, medians of {ROUNDS} "
              "rounds, files per second")
        for name, value in rates.items():
            print(f"| {name} | {value:.0f} |")
        print(f"\nk7m.map_files / h5py on client.map: "
              f"{rates['k7m.map_files'] / rates['h5py on client.map']:.3f}")
        print(f"k7m.map_files / h5py in the same batches: "
              f"{rates['k7m.map_files'] / rates[BATCHED_H5PY]:.3f}")
        print(f"k7m / h5py, one task per file each: "
              f"{rates['k7m on client.map'] / rates['h5py on client.map']:.3f}")


if __name__ == "__main__":
    main()

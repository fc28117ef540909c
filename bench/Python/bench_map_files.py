#!/usr/bin/python3
"""Many small result files on a distributed.LocalCluster, side by side in one
run: k7m.map_files (open, one array's maximum, close; each worker process
reusing its idle runners) against the same work done by h5py on `qel
export`'s copies of the same files, mapped on the same cluster.

    PYTHONPATH=build/python /usr/bin/python3 bench/Python/bench_map_files.py \\
        --samples build/tools/sample_files/qel_sample_files --qel build/bin/qel \\
        [--files 200] [--workers 2]

Each round maps every file once per side, in alternating order; the first
round of each side warms the workers (imports, runners) and is not counted.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

import h5py
from distributed import Client, LocalCluster

import k7m

ROUNDS = 6


def k7m_max(f):
    return float(f["TNPRES"][0].max())


def h5_max(path):
    with h5py.File(path, "r") as f:
        return float(f["TNPRES/0"][()].max())


def timed(work):
    start = time.perf_counter()
    results = work()
    return time.perf_counter() - start, results


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", required=True, help="the sample-file writer")
    parser.add_argument("--qel", required=True, help="the qel program")
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_map_") as scratch:
        subprocess.run([args.samples, scratch], check=True, stdout=subprocess.DEVNULL)
        qels, h5s = [], []
        for i in range(args.files):
            qels.append(shutil.copy(os.path.join(scratch, "tirpan.qel"),
                                    os.path.join(scratch, f"run{i}.qel")))
        subprocess.run([args.qel, "export", qels[0], os.path.join(scratch, "run.h5"), "--quiet"],
                       check=True)
        for i in range(args.files):
            h5s.append(shutil.copy(os.path.join(scratch, "run.h5"),
                                   os.path.join(scratch, f"run{i}.h5")))
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            sides = {
                "k7m.map_files": lambda: k7m.map_files(qels, k7m_max, client=client),
                "h5py on client.map": lambda: client.gather(
                    client.map(h5_max, h5s, pure=False)),
            }
            seconds = {name: [] for name in sides}
            answers = {}
            print(f"load average at start: {os.getloadavg()[0]:.2f}")
            for r in range(ROUNDS + 1):
                for name in (list(sides) if r % 2 == 0 else reversed(list(sides))):
                    took, answers[name] = timed(sides[name])
                    if r > 0:
                        seconds[name].append(took)
            print(f"load average at end: {os.getloadavg()[0]:.2f}")
            if answers["k7m.map_files"] != answers["h5py on client.map"]:
                raise SystemExit("k7m and h5py answered differently")
        rates = {name: args.files / statistics.median(v) for name, v in seconds.items()}
        print(f"\n{args.files} files, {args.workers} worker processes, medians of {ROUNDS} "
              "rounds, files per second")
        for name, value in rates.items():
            print(f"| {name} | {value:.0f} |")
        print(f"\nk7m / h5py rate: {rates['k7m.map_files'] / rates['h5py on client.map']:.3f}")


if __name__ == "__main__":
    main()

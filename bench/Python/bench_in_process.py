#!/usr/bin/python3
"""Reading in-process, side by side in one run with its baselines: k7m's
in-process File against h5py on `qel export`'s copies of the same files,
against plain reads of the same bytes (os.pread, numpy.fromfile), and against
k7m through a runner.

    PYTHONPATH=build/python taskset -c 11,12 /usr/bin/python3 bench/Python/bench_in_process.py \\
        --samples build/tools/sample_files/qel_sample_files --qel build/bin/qel \\
        --baseline build/bench/Python/bench_python_baseline

Each figure is a median over rounds in which every side runs once, in
alternating order. What is measured:
- many files: open + the maximum of one array + close, per file (by QEL
  number: no question for the result library; by name: its recall too);
- open + close, per file;
- every array of a file through the Mapping (for name in f: for a in f[name])
  against h5py's visititems reading every dataset of the export;
- one small array (6 doubles) against one os.pread of its bytes;
- File.arrays over a file of 10,000 arrays against one os.pread per array;
- a 256 MiB array into numpy and summed, read and mapped (map_file=True),
  against numpy.fromfile and sum;
- 8 threads each reading 8 files' every array (through the Mapping, and by
  the directory alone), against one thread reading them all; h5py's figure
  beside (--threads-only: this figure alone, to pin it to 8 processors).
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import threading

import h5py
import numpy

import k7m
from side_by_side import add_copy_arguments, take_turns, timed, tirpan_copies

ROUNDS = 7
MANY_ARRAYS = 10_000
BIG_COUNT = 32 * 1024 * 1024
THREADS = 8


def median_ms(times):
    return statistics.median(times) * 1000


def report(title, sides, rounds, per=1, unit="ms"):
    """Runs the sides in turns and prints their medians; returns them."""
    times = take_turns({name: (lambda w=work: timed(w)[0]) for name, work in sides.items()},
                       rounds)
    med = {name: median_ms(t) / per for name, t in times.items()}
    print(f"\n{title} (medians of {rounds} rounds, {unit})")
    for name, value in med.items():
        print(f"| {name} | {value:.4g} |")
    return med


def ratio(med, a, b):
    value = med[a] / med[b]
    print(f"{a} / {b}: {value:.2f}")
    return value


def every_array_k7m(path, **open_args):
    with k7m.open(path, **open_args) as f:
        return sum(a.size for name in f for a in f[name])


def every_dataset_h5(path):
    total = [0]

    def visit(_, item):
        if isinstance(item, h5py.Dataset):
            total[0] += item[()].size

    with h5py.File(path, "r") as f:
        f.visititems(visit)
    return total[0]


def max_k7m(path, **open_args):
    with k7m.open(path, **open_args) as f:
        return f["TNPRES"][0].max()


def every_array_by_directory(path):
    with k7m.open(path) as f:
        return sum(a.size for a in f.arrays(f.directory().numbers[f.directory().types <= 3]))


def max_k7m_by_number(path, number):
    with k7m.open(path) as f:
        return f.array(number).max()


def max_h5(path):
    with h5py.File(path, "r") as f:
        return f["TNPRES/0"][()].max()


def data_offset(path, number):
    """Where the bytes of array `number` lie in the file."""
    with k7m.open(path) as f:
        first = f.array(number).tobytes()
    with open(path, "rb") as raw:
        offset = raw.read().find(first)
    if offset < 0:
        raise RuntimeError("the array's bytes are not stored as read")
    return offset, len(first)


def files_and_sizes(args, scratch):
    qels, h5s = tirpan_copies(args, scratch)
    many = os.path.join(scratch, "many.qel")
    subprocess.run([args.baseline, "write-many", many, str(MANY_ARRAYS)], check=True)
    big = os.path.join(scratch, "big.qel")
    subprocess.run([args.baseline, "write", big], check=True)
    return qels, h5s, many, big


def many_files(qels, h5s):
    with k7m.open(qels[0]) as f:
        number = f.qelnums("TNPRES")[0]
    sides = {
        "k7m in-process, by QEL number": lambda: [max_k7m_by_number(p, number) for p in qels],
        "k7m in-process, by name": lambda: [max_k7m(p) for p in qels],
        "k7m runner (reused)": lambda: [max_k7m(p, isolate=True) for p in qels],
        "h5py": lambda: [max_h5(p) for p in h5s],
    }
    med = report(f"open + one array + close, {len(qels)} files", sides, ROUNDS, len(qels),
                 "ms per file")
    for side in ("k7m in-process, by QEL number", "k7m in-process, by name"):
        print(f"{side}: rate / h5py rate: {med['h5py'] / med[side]:.2f}")
    sides = {
        "k7m.open + close": lambda: [k7m.open(p).close() for p in qels],
        "h5py.File + close": lambda: [h5py.File(p, "r").close() for p in h5s],
    }
    med = report("open + close", sides, ROUNDS, len(qels), "ms per file")
    ratio(med, "k7m.open + close", "h5py.File + close")


def every_array(qels, h5s):
    sides = {
        "k7m Mapping, in-process": lambda: every_array_k7m(qels[0]),
        "k7m Mapping, runner": lambda: every_array_k7m(qels[0], isolate=True),
        "h5py visititems": lambda: every_dataset_h5(h5s[0]),
    }
    med = report("every array of the file", sides, ROUNDS)
    ratio(med, "k7m Mapping, in-process", "h5py visititems")


def small_arrays(qels, many):
    with k7m.open(qels[0]) as f:
        number = f.qelnums("TNPRES")[0]
    offset, length = data_offset(qels[0], number)
    repeat = 2000
    with k7m.open(qels[0]) as f, open(qels[0], "rb") as raw:
        fd = raw.fileno()
        sides = {
            "k7m f.array(n)": lambda: [f.array(number) for _ in range(repeat)],
            "os.pread": lambda: [os.pread(fd, length, offset) for _ in range(repeat)],
        }
        med = report("one small array (6 doubles)", sides, ROUNDS, repeat / 1000, "µs")
        ratio(med, "k7m f.array(n)", "os.pread")
    numbers = list(range(1, MANY_ARRAYS + 1))
    places = [data_offset(many, n) for n in (1, 2)]
    stride = places[1][0] - places[0][0]
    with k7m.open(many) as f, open(many, "rb") as raw:
        fd = raw.fileno()
        first, length = places[0]
        sides = {
            "k7m File.arrays": lambda: f.arrays(numbers),
            "os.pread per array": lambda: [
                os.pread(fd, length, first + stride * i) for i in range(MANY_ARRAYS)
            ],
        }
        med = report(f"{MANY_ARRAYS} arrays of one file", sides, ROUNDS)
        ratio(med, "k7m File.arrays", "os.pread per array")


def big_array(big):
    offset, _ = data_offset(big, 1)
    with k7m.open(big) as read, k7m.open(big, map_file=True) as mapped:
        with k7m.open(big, isolate=True) as isolated:
            sides = {
                "k7m in-process + sum": lambda: read.array(1).sum(),
                "k7m map_file + sum": lambda: mapped.array(1).sum(),
                "k7m runner + sum": lambda: isolated.array(1).sum(),
                "numpy.fromfile + sum": lambda: numpy.fromfile(
                    big, dtype=numpy.float64, count=BIG_COUNT, offset=offset
                ).sum(),
            }
            med = report("256 MiB into numpy and summed", sides, ROUNDS)
    ratio(med, "k7m in-process + sum", "numpy.fromfile + sum")
    ratio(med, "k7m map_file + sum", "numpy.fromfile + sum")


def on_threads(work, items, threads):
    """Runs work(item) for every item on `threads` threads."""
    chunks = [items[i::threads] for i in range(threads)]
    workers = [threading.Thread(target=lambda c=c: [work(x) for x in c]) for c in chunks]
    for w in workers:
        w.start()
    for w in workers:
        w.join()


def threads(qels, h5s):
    files, hfiles = qels[:THREADS], h5s[:THREADS]
    sides = {
        "k7m 1 thread": lambda: on_threads(every_array_k7m, files, 1),
        f"k7m {THREADS} threads": lambda: on_threads(every_array_k7m, files, THREADS),
        "k7m by directory 1 thread": lambda: on_threads(every_array_by_directory, files, 1),
        f"k7m by directory {THREADS} threads": lambda: on_threads(
            every_array_by_directory, files, THREADS
        ),
        "h5py 1 thread": lambda: on_threads(every_dataset_h5, hfiles, 1),
        f"h5py {THREADS} threads": lambda: on_threads(every_dataset_h5, hfiles, THREADS),
    }
    med = report(f"every array of {THREADS} files", sides, ROUNDS)
    print(f"k7m speed-up: {med['k7m 1 thread'] / med[f'k7m {THREADS} threads']:.2f}")
    by_directory = med["k7m by directory 1 thread"] / med[f"k7m by directory {THREADS} threads"]
    print(f"k7m by directory speed-up: {by_directory:.2f}")
    print(f"h5py speed-up: {med['h5py 1 thread'] / med[f'h5py {THREADS} threads']:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    add_copy_arguments(parser, files=40)
    parser.add_argument("--baseline", required=True, help="bench_python_baseline program")
    parser.add_argument("--threads-only", action="store_true",
                        help="only the figure of threads (to run it pinned to 8 processors)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_in_process_") as scratch:
        qels, h5s, many, big = files_and_sizes(args, scratch)
        print(f"load average at start: {os.getloadavg()[0]:.2f}; "
              f"processors: {sorted(os.sched_getaffinity(0))}")
        if not args.threads_only:
            many_files(qels, h5s)
            every_array(qels, h5s)
            small_arrays(qels, many)
            big_array(big)
        threads(qels, h5s)
        k7m.end_idle_runners()
        print(f"\nload average at end: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()

"""What the Python benchmarks share: copies of a sample result file with
their `qel export`, and rounds in which every side runs once, in alternating
order, so that the sides share the machine's load."""

import os
import shutil
import subprocess
import time


def add_copy_arguments(parser, files):
    """--samples, --qel and --files (default `files`) for tirpan_copies."""
    parser.add_argument("--samples", required=True, help="the sample-file writer")
    parser.add_argument("--qel", required=True, help="the qel program")
    parser.add_argument("--files", type=int, default=files)


def tirpan_copies(args, scratch):
    """args.files copies of the sample tirpan.qel in `scratch`, and as many
    copies of its `qel export`: (QEL paths, HDF5 paths)."""
    subprocess.run([args.samples, scratch], check=True, stdout=subprocess.DEVNULL)
    original = os.path.join(scratch, "tirpan.qel")
    exported = os.path.join(scratch, "tirpan.h5")
    subprocess.run([args.qel, "export", original, exported, "--quiet"], check=True)
    qels = [shutil.copy(original, os.path.join(scratch, f"run{i}.qel")) for i in range(args.files)]
    h5s = [shutil.copy(exported, os.path.join(scratch, f"run{i}.h5")) for i in range(args.files)]
    return qels, h5s


def take_turns(sides, rounds):
    """{name: [what sides[name]() returned in each round]}; every round runs
    every side once, the order reversed from one round to the next."""
    results = {name: [] for name in sides}
    for r in range(rounds):
        for name in list(sides) if r % 2 == 0 else reversed(list(sides)):
            results[name].append(sides[name]())
    return results


def timed(work):
    """(seconds, result) of one call of `work`."""
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result

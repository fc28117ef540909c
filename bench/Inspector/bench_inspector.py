#!/usr/bin/python3
"""Benchmarks of qel, each against a baseline run side by side.

export: `qel export` of a file holding one 256 MiB array against the floor
(bench_export_baseline: the runner's pull and one H5Dwrite of the same bytes),
alternating which runs first; wall time and peak resident memory.

ls: `qel ls --long` on files of 1,000 to 10,000 arrays: time per array, and
which records of the file the runner reads (strace), against the records the
opening alone reads.

Usage: bench/Inspector/bench_inspector.py BUILD_DIR [--repetitions N] [--skip-export] [--skip-ls]
Files go to $QEL_BENCH_DIR (default: the system's temporary folder) and are removed.
"""
import argparse
import json
import math
import os
import re
import statistics
import subprocess
import tempfile
import threading
import time

MIB = 1024 * 1024


def run_measured(command):
    """Wall seconds, the process tree's peak RSS (wait4) and the process's own
    high-water mark (VmHWM, sampled until it ends), both in bytes."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    own_peak = [0]

    def sample():
        path = f"/proc/{process.pid}/status"
        while process.returncode is None:
            try:
                with open(path) as status:
                    for line in status:
                        if line.startswith("VmHWM:"):
                            own_peak[0] = max(own_peak[0], int(line.split()[1]) * 1024)
            except OSError:
                return
            time.sleep(0.002)

    sampler = threading.Thread(target=sample)
    sampler.start()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    sampler.join()
    if process.returncode != 0:
        raise SystemExit(f"{command[0]} failed: {process.stderr.read().decode()}")
    return seconds, usage.ru_maxrss * 1024, own_peak[0]


def bench_export(build, folder, repetitions):
    big = os.path.join(folder, "big.qel")
    subprocess.run([f"{build}/bench/Inspector/bench_inspector_files", "big", big, "256"],
                   check=True)
    qel = [f"{build}/bin/qel", "export", big, os.path.join(folder, "qel.h5"), "--quiet"]
    base = [f"{build}/bench/Inspector/bench_export_baseline", big,
            os.path.join(folder, "base.h5")]
    runs = {"qel": [], "baseline": []}
    for r in range(repetitions + 1):
        order = [("qel", qel), ("baseline", base)]
        for name, command in order if r % 2 == 0 else reversed(order):
            for leftover in ("qel.h5", "base.h5"):
                if os.path.exists(os.path.join(folder, leftover)):
                    os.remove(os.path.join(folder, leftover))
            measured = run_measured(command)
            if r > 0:  # the first round warms the page cache
                runs[name].append(measured)
    os.remove(big)
    ratios = [q[0] / b[0] for q, b in zip(runs["qel"], runs["baseline"])]
    print(f"export of one 256 MiB array, {repetitions} alternating pairs after one warm-up pair")
    print("| Run | Wall (median) | Peak RSS, process tree (max) | Peak RSS, own (max) |")
    print("|---|---|---|---|")
    for name, measured in runs.items():
        print(f"| {name} | {statistics.median(m[0] for m in measured):.2f} s "
              f"| {max(m[1] for m in measured) / MIB:.0f} MiB "
              f"| {max(m[2] for m in measured) / MIB:.0f} MiB |")
    print(f"qel / baseline, per pair: {', '.join(f'{x:.2f}' for x in ratios)}; "
          f"median {statistics.median(ratios):.2f} (goal at most 1.3)")
    peak = max(m[1] for m in runs["qel"])
    print(f"qel's peak RSS {peak / MIB:.0f} MiB against a bound of 256 + 64 = 320 MiB\n")


def layout_of(build, path):
    text = subprocess.run([f"{build}/bench/Inspector/bench_inspector_files", "layout", path],
                          check=True, capture_output=True, text=True).stdout
    return json.loads(text)


def record_classes(layout):
    """Record number → what lies there."""
    classes = {1: "header", 2: "header"}
    directory_records = math.ceil(layout["mfpadr"] and layout["mfpmax"] / 32)
    pages = math.ceil(directory_records / 2)
    for r in range(layout["mfpadr"], layout["mfpadr"] + 2 * pages):
        classes[r] = "directory"
    sizes = {1: 4, 2: 4, 3: 8, 4: 4, 5: 1}
    for number, (address, type_code, allocated) in layout["arrays"].items():
        records = max(1, math.ceil(allocated * sizes.get(type_code, 4) / 512))
        kind = "book-keeping" if int(number) in (101, 102, 103) else f"array {number}"
        for r in range(address, address + records):
            classes[r] = kind
    return classes


def traced_reads(command, path, stdin=None):
    """(offset, bytes) of every read of `path` by the command and its children."""
    done = subprocess.run(["strace", "-f", "-qq", "-P", path, "-e",
                           "trace=read,pread64,readv,preadv", *command],
                          input=stdin, capture_output=True, text=True)
    reads = []
    for line in done.stderr.splitlines():
        positioned = re.search(r"pread64\(.*, (\d+), (\d+)\) += (\d+)$", line)
        if positioned:
            reads.append((int(positioned.group(2)), int(positioned.group(3))))
        elif re.search(r"\b(read|readv|preadv)\(", line):
            reads.append((None, int(line.rsplit("=", 1)[1])))
    return reads


def classify(reads, classes):
    totals = {}
    for offset, length in reads:
        if offset is None:
            totals["unplaced"] = totals.get("unplaced", 0) + length
            continue
        for byte_record in range(offset // 512, (offset + max(length, 1) - 1) // 512 + 1):
            record = byte_record + 1
            first = max(offset, byte_record * 512)
            last = min(offset + length, (byte_record + 1) * 512)
            kind = classes.get(record, "unused records")
            if kind.startswith("array "):
                kind = "array data"
            totals[kind] = totals.get(kind, 0) + max(0, last - first)
    return totals


def bench_ls(build, folder, sizes, steps=5):
    qel = f"{build}/bin/qel"
    print("ls --long on files of N result arrays (N/5 names over 5 load steps, "
          "16 reals each) beside the sample TIRPAN content")
    print("| Arrays on the file | Array names | Wall (median of 3) | Per array |")
    print("|---|---|---|---|")
    reads_file = None
    for arrays in sizes:
        path = os.path.join(folder, f"many_{arrays}.qel")
        subprocess.run([f"{build}/bench/Inspector/bench_inspector_files", "many", path,
                        str(arrays // steps), str(steps)], check=True)
        listed = json.loads(subprocess.run([qel, "ls", path, "--long", "--json"],
                                           check=True, capture_output=True).stdout)
        info = json.loads(subprocess.run([qel, "info", path, "--json"],
                                         check=True, capture_output=True).stdout)
        walls = [run_measured([qel, "ls", path, "--long"])[0] for _ in range(3)]
        wall = statistics.median(walls)
        print(f"| {len(listed)} | {info['array_names']} | {wall:.2f} s "
              f"| {wall / len(listed) * 1e6:.0f} µs |")
        if arrays == 5000:
            reads_file = path
        else:
            os.remove(path)
    if reads_file:
        classes = record_classes(layout_of(build, reads_file))
        opening = classify(traced_reads(
            [f"{build}/bin/k7m_runner", f"{build}/bin/libqelutility_mod.so"], reads_file,
            stdin=f"INITIALIZE {reads_file}\nEXIT\n"), classes)
        listing = classify(traced_reads([qel, "ls", reads_file, "--long"], reads_file), classes)
        print("\nBytes the runner reads from the 5,000-array file, by records "
              "(strace -f -P FILE -e trace=read,pread64,readv,preadv)")
        print("| Records | Opening alone (INITIALIZE) | qel ls --long | Difference |")
        print("|---|---|---|---|")
        for kind in ["header", "directory", "book-keeping", "array data", "unused records",
                     "unplaced"]:
            a, b = opening.get(kind, 0), listing.get(kind, 0)
            print(f"| {kind} | {a:,} | {b:,} | {b - a:,} |")
        os.remove(reads_file)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--skip-export", action="store_true")
    parser.add_argument("--skip-ls", action="store_true")
    parser.add_argument("--sizes", default="1000,2000,5000,10000")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with tempfile.TemporaryDirectory(dir=os.environ.get("QEL_BENCH_DIR")) as folder:
        if not args.skip_export:
            bench_export(build, folder, args.repetitions)
        if not args.skip_ls:
            bench_ls(build, folder, [int(s) for s in args.sizes.split(",")])


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Pull of a 256 MiB array into numpy through k7m, side by side in one run with
the C++ client library reading the same segment in place (bench_python_baseline),
and the peak resident memory of a Python process that pulls it.

    PYTHONPATH=build/python /usr/bin/python3 bench/Python/bench_pull.py \\
        --baseline build/bench/Python/bench_python_baseline [--rounds 9]

Each round times, in alternating order, for both sides: "view" (the pull up to
an array usable in place), "touch" (the same and one read per 4 KiB page) and
"copy" (Python: .copy() of the view; C++: the client library's copying pull),
each up to and including the release of the array.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import k7m
from k7m import _locate

COUNT = 32 * 1024 * 1024  # doubles
SIZE_MIB = COUNT * 8 / 2**20
MODES = ["view", "touch", "copy"]


def peak_rss_mib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM")


def python_pull(f, mode):
    """Seconds from the pull to the release of the array, as the C++ side counts."""
    start = time.perf_counter()
    a = f.array(1)
    if mode == "touch":
        a[::512].sum()
    elif mode == "copy":
        a = a.copy()
    size = a.size
    del a
    took = time.perf_counter() - start
    if size != COUNT:
        raise RuntimeError("the pull did not deliver")
    return took


class Baseline:
    def __init__(self, program, runner, library, path):
        self.process = subprocess.Popen([program, "serve", runner, library, path],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def pull(self, mode):
        self.process.stdin.write(mode + "\n")
        self.process.stdin.flush()
        return float(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        if self.process.wait(timeout=60) != 0:
            raise RuntimeError("the baseline failed")


def measure_memory(path, mode):
    """Peak resident memory of a fresh Python process that imports k7m, pulls
    the array and reads all of it (mode "view") or a copy of it ("copy")."""
    code = (
        "import sys, k7m\n"
        "from bench_pull import peak_rss_mib\n"
        "before = peak_rss_mib()\n"
        "with k7m.open(sys.argv[1]) as f:\n"
        "    a = f.array(1)\n"
        "    if sys.argv[2] == 'copy':\n"
        "        a = a.copy()\n"
        "    a.sum()\n"
        "print(before, peak_rss_mib())\n"
    )
    folders = [os.path.dirname(os.path.abspath(__file__)), os.environ.get("PYTHONPATH", "")]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(folders), PYTHONDONTWRITEBYTECODE="1")
    out = subprocess.run([sys.executable, "-c", code, path, mode], env=env, check=True,
                         capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--baseline", required=True, help="bench_python_baseline program")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--file", help="an existing file from 'bench_python_baseline write'")
    args = parser.parse_args()
    runner, library = _locate.runner_and_library()

    with tempfile.TemporaryDirectory(prefix="k7m_bench_") as scratch:
        path = args.file
        if path is None:
            path = os.path.join(scratch, "big.qel")
            print("writing the 256 MiB result file ...", flush=True)
            subprocess.run([args.baseline, "write", path], check=True)
        print(f"load average at start: {os.getloadavg()[0]:.2f}", flush=True)

        times = {(side, mode): [] for side in ("python", "cpp") for mode in MODES}
        baseline = Baseline(args.baseline, runner, library, path)
        with k7m.open(path) as f:
            for side, mode in [("python", m) for m in MODES] + [("cpp", m) for m in MODES]:
                python_pull(f, mode) if side == "python" else baseline.pull(mode)  # warm-up
            for r in range(args.rounds):
                for mode in MODES:
                    pair = [("python", mode), ("cpp", mode)]
                    for side, m in pair if r % 2 == 0 else reversed(pair):
                        took = python_pull(f, m) if side == "python" else baseline.pull(m)
                        times[side, m].append(took)
        baseline.close()
        print(f"load average at end: {os.getloadavg()[0]:.2f}")

        print(f"\n{args.rounds} rounds; times in ms; a round's pair ran back to back")
        print("| Pull of 256 MiB | k7m median | C++ median | Ratio of medians | Median of paired ratios"
              " | k7m min | C++ min |")
        print("|---|---|---|---|---|---|---|")
        for mode in MODES:
            p, c = times["python", mode], times["cpp", mode]
            paired = statistics.median(x / y for x, y in zip(p, c))
            print(f"| {mode} | {statistics.median(p) * 1000:.0f} | {statistics.median(c) * 1000:.0f}"
                  f" | {statistics.median(p) / statistics.median(c):.3f} | {paired:.3f}"
                  f" | {min(p) * 1000:.0f} | {min(c) * 1000:.0f} |")
        view = statistics.median(times["python", "view"])
        copy = statistics.median(times["python", "copy"])
        print(f"\nk7m copy / k7m view: {copy / view:.2f}")

        print(f"\npeak RSS of a Python process (MiB; limit {SIZE_MIB + 64:.0f} = array + 64)")
        print("| Mode | after import | peak |")
        print("|---|---|---|")
        for mode in ("view", "copy"):
            before, peak = measure_memory(path, mode)
            print(f"| {mode} | {before:.0f} | {peak:.0f} |")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Partial reads of a 1 GiB array, side by side in one run with the whole
pull, and the viewer's first line view of it.

    PYTHONPATH=build/python taskset -c 11,12 /usr/bin/python3 bench/Python/bench_ranges.py \\
        --forge build/tests/Python/qel_forged_big_file

What is measured:
- a 0.1 % slice (1 MiB from the middle) against the whole 1 GiB pull, in-process
  and through a runner: the read's wall time, the growth of the reading
  process's peak memory and (through a runner) of the runner's, each read in a
  fresh process after the file was opened, so that one read's peak is not
  another's; the sides take turns, in alternating order;
- the viewer, in-process and through a runner (--isolate): from asking
  headless Chromium for the page (its Arrays view on the array) to the line
  view's canvas being drawn from the envelope, and the server's peak memory
  above its idle memory (a runner's own memory apart); beside it numpy.fromfile of the
  same array and its least and greatest value, the least any reader of every
  element would take (with --no-viewer: left out, where Chromium is missing).
The array is the sparse file of qel_forged_big_file: reads of it cost the
copying of its bytes, not the disk.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from side_by_side import take_turns

ROUNDS = 5
GIB = 1 << 30
COUNT = GIB // 4
SLICE = COUNT // 1000  # 0.1 %

READ = r"""
import json, os, resource, sys, time
import k7m

def peak(pid=None):
    with open(f"/proc/{pid or 'self'}/status") as status:
        return next(int(l.split()[1]) * 1024 for l in status if l.startswith("VmHWM:"))

path, isolate, first, count = sys.argv[1], sys.argv[2] == "runner", int(sys.argv[3]), int(sys.argv[4])
with k7m.open(path, isolate=isolate, reuse=False) as f:
    f.info(1)
    before, runner_before = peak(), peak(f.runner_pid) if isolate else 0
    start = time.perf_counter()
    values = f.read(1, slice(first, first + count))
    took = time.perf_counter() - start
    touched = float(values.sum())  # every page of the answer used, as a caller would
    print(json.dumps({"seconds": took, "client": peak() - before,
                      "runner": peak(f.runner_pid) - runner_before if isolate else 0, "sum": touched}))
"""


def one_read(path, transport, first, count):
    done = subprocess.run([sys.executable, "-c", READ, path, transport, str(first), str(count)],
                          check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def slices(path):
    print(f"\nA 0.1 % slice ({SLICE * 4 // 1024} KiB) against the whole 1 GiB array "
          f"(medians of {ROUNDS} rounds, each read in a fresh process)")
    sides = {}
    for transport in ("in_process", "runner"):
        sides[f"{transport} slice"] = lambda t=transport: one_read(path, t, COUNT // 2, SLICE)
        sides[f"{transport} whole"] = lambda t=transport: one_read(path, t, 0, COUNT)
    results = take_turns(sides, ROUNDS)
    med = {name: {key: statistics.median(r[key] for r in runs) for key in ("seconds", "client", "runner")}
           for name, runs in results.items()}
    print("| read | wall ms | client peak MiB | runner peak MiB |")
    for name, m in med.items():
        print(f"| {name} | {m['seconds'] * 1000:.3g} | {m['client'] / 2**20:.3g} | {m['runner'] / 2**20:.3g} |")
    for transport in ("in_process", "runner"):
        part, whole = med[f"{transport} slice"], med[f"{transport} whole"]
        line = [f"{transport}: slice / whole: time {part['seconds'] / whole['seconds']:.4f}",
                f"client memory {part['client'] / max(whole['client'], 1):.4f}"]
        if transport == "runner":
            line.append(f"runner memory {part['runner'] / max(whole['runner'], 1):.4f}")
        print(", ".join(line) + " (goal: at most 0.01 each)")


def resident(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith(field + ":"))


def first_line_view(path, isolate):
    import numpy
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for arg in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1600,900"]:
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    times, peaks, baselines = [], [], []
    try:
        for _ in range(ROUNDS):
            server = subprocess.Popen([sys.executable, "-m", "k7m", "view", path, "--no-browser",
                                       *(["--isolate"] if isolate else [])],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                url = [server.stdout.readline() for _ in range(2)][1].strip()
                driver.get(url + "api/files")  # the browser started and connected: the page's own time follows
                idle = resident(server.pid)
                start = time.perf_counter()
                driver.get(url + "?arrays=unnamed_1")
                while not driver.find_elements(By.CSS_SELECTOR, "canvas[data-drawn^=envelope]"):
                    time.sleep(0.01)
                times.append(time.perf_counter() - start)
                peaks.append(resident(server.pid, "VmHWM") - idle)
            finally:
                server.terminate()
                server.wait(60)
            start = time.perf_counter()
            offset = os.path.getsize(path) - GIB
            whole = numpy.fromfile(path, dtype=numpy.float32, count=COUNT, offset=offset)
            whole.min(), whole.max()
            del whole
            baselines.append(time.perf_counter() - start)
    finally:
        driver.quit()
    drawn, peak, baseline = (statistics.median(x) for x in (times, peaks, baselines))
    print(f"\nThe viewer's first line view of the 1 GiB array, {'through a runner' if isolate else 'in-process'} "
          f"(medians of {ROUNDS} rounds)")
    print(f"| page asked for to line drawn | {drawn * 1000:.0f} ms (goal: at most 2000) |")
    print(f"| server peak memory above idle | {peak / 2**20:.1f} MiB (goal: at most 64) |")
    print(f"| numpy.fromfile + min + max of the array | {baseline * 1000:.0f} ms |")
    print(f"drawn / numpy's read and reduction: {drawn / baseline:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--forge", required=True, help="qel_forged_big_file")
    parser.add_argument("--no-viewer", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "gib.qel")
        subprocess.run([args.forge, path, str(GIB)], check=True)
        slices(path)
        if not args.no_viewer:
            for isolate in (False, True):
                first_line_view(path, isolate)


if __name__ == "__main__":
    main()

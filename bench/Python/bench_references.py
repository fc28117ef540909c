"""Reference sets against the xarray backend `qel`, side by side in one run:

- many runs opened lazily: one `xarray.open_dataset` of the combined set of
  N runs (zarr through fsspec) against `xarray.open_mfdataset(paths,
  engine="qel", combine="nested", concat_dim="run")` on the same files;
- one array read: `.values` of one variable through the set of one file
  against the same through engine="qel" in this process (both opened once,
  with cache=False so that every read reads), for a big array (BIG_0, 32 MB of
  the fixture big.qel) and a small one (a 6-double row of TNPRES).

    cd build && PYTHONPATH=python taskset -c 12,13 /usr/bin/python3 ../bench/Python/bench_references.py \\
        --samples tools/sample_files/qel_sample_files --fixtures tests/Inspector/qel_inspector_fixtures

The runs are hard links of the sample tirpan.qel in a scratch folder; every
round runs every side once, in alternating order (side_by_side.take_turns).
The openings are timed first, the reads after them with what the openings
left collected: a thousand datasets' garbage makes the interpreter's
collections slow every later allocation, and so whichever side allocates more.
"""

import argparse
import gc
import json
import os
import statistics
import subprocess
import tempfile

import xarray as xr
import zarr

import k7m
from side_by_side import take_turns, timed

ROUNDS = 5
READS = 20  # reads of one array per round and side


def through_references(refs):
    return xr.open_dataset("reference://", engine="zarr", cache=False,
                           backend_kwargs={"storage_options": {"fo": refs}, "consolidated": False})


def open_combined(refs_path):
    through_references(refs_path).close()


def open_many_qel(paths):
    xr.open_mfdataset(paths, engine="qel", combine="nested", concat_dim="run").close()


def reads(read):
    return timed(lambda: [read() for _ in range(READS)])[0] / READS


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", required=True, help="the sample-file writer")
    parser.add_argument("--fixtures", required=True, help="the fixture writer (big.qel)")
    parser.add_argument("--runs", type=int, default=1000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="k7m_refs_") as scratch:
        subprocess.run([args.samples, scratch], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([args.fixtures, scratch], check=True, stdout=subprocess.DEVNULL)
        tirpan = os.path.join(scratch, "tirpan.qel")
        paths = [os.path.join(scratch, f"run{i:04}.qel") for i in range(args.runs)]
        for p in paths:
            os.link(tirpan, p)
        made, refs = timed(lambda: k7m.references(paths))
        combined = os.path.join(scratch, "runs.json")
        with open(combined, "w") as f:
            json.dump(refs, f)
        big, small = os.path.join(scratch, "big.qel"), tirpan
        by_refs = {p: through_references(k7m.references(p)) for p in (big, small)}
        by_qel = {p: xr.open_dataset(p, engine="qel", cache=False) for p in (big, small)}
        print(f"load average at start: {os.getloadavg()[0]:.2f}; zarr {zarr.__version__}, "
              f"xarray {xr.__version__}")
        print(f"k7m.references of {args.runs} runs: {made:.2f} s, "
              f"{os.path.getsize(combined) / 1e6:.1f} MB of JSON")
        openings = {
            "open combined set": lambda: timed(lambda: open_combined(combined))[0],
            "open_mfdataset qel": lambda: timed(lambda: open_many_qel(paths))[0],
        }
        seconds = take_turns(openings, ROUNDS)
        gc.collect()
        reading = {
            "big array, references": lambda: reads(lambda: by_refs[big].BIG_0.values),
            "big array, qel": lambda: reads(lambda: by_qel[big].BIG_0.values),
            "small array, references": lambda: reads(lambda: by_refs[small].TNPRES[1].values),
            "small array, qel": lambda: reads(lambda: by_qel[small].TNPRES[1].values),
        }
        seconds.update(take_turns(reading, ROUNDS))
        print(f"load average at end: {os.getloadavg()[0]:.2f}")
        med = {name: statistics.median(v) for name, v in seconds.items()}
        print(f"\nmedians of {ROUNDS} rounds")
        for name, value in med.items():
            print(f"| {name} | {value * 1e3:.3f} ms |")
        print(f"| {args.runs} runs opened: references / open_mfdataset | "
              f"{med['open combined set'] / med['open_mfdataset qel']:.3f} |")
        for size in ("big", "small"):
            print(f"| one {size} array: references / qel | "
                  f"{med[f'{size} array, references'] / med[f'{size} array, qel']:.2f} |")
        for ds in [*by_refs.values(), *by_qel.values()]:
            ds.close()


if __name__ == "__main__":
    main()

"""check_qel_npy.py WINE_RUN PREFIX QEL FILE...: the Windows qel's npy output,
written to standard output and to a file, read back with numpy on the build
machine: for one array of each element type on each FILE, the same bytes both
ways, and the values, dtype and length that `qel dump --format json` gives.
Every run of qel is given at most QEL_WAIT seconds (300)."""
import json
import sys
import tempfile
from pathlib import Path

import numpy
from wine_qel import DTYPES, qel_runner



def main(wine_run, prefix, qel, files):
    run = qel_runner(wine_run, prefix, qel)

    checked = 0
    with tempfile.TemporaryDirectory() as scratch:
        for path in files:
            arrays = json.loads(run("ls", "--long", "--json", path))["arrays"]
            firsts = {}
            for entry in arrays:
                if entry["type"] in DTYPES and entry["count"] > 0:
                    firsts.setdefault(entry["type"], entry)
            if not firsts:
                sys.exit(f"{path}: no array to dump")
            for element_type, entry in sorted(firsts.items()):
                number = entry["qel_number"]
                piped = run("dump", path, number, "--format", "npy")
                output = Path(scratch) / f"{number}.npy"
                run("dump", path, number, "--format", "npy", "--output", output)
                if output.read_bytes() != piped:
                    sys.exit(f"{path} {number}: npy on standard output differs from --output")
                array = numpy.load(output, allow_pickle=False)
                expected = json.loads(run("dump", path, number, "--format", "json"))
                values = numpy.array([float(v) if isinstance(v, str) else v
                                      for v in expected["values"]], dtype=DTYPES[element_type])
                if array.dtype != numpy.dtype(DTYPES[element_type]) or array.shape != (entry["count"],):
                    sys.exit(f"{path} {number}: {array.dtype} {array.shape}, "
                             f"expected {DTYPES[element_type]} ({entry['count']},)")
                if not numpy.array_equal(array, values, equal_nan=element_type != 1):
                    sys.exit(f"{path} {number}: npy values differ from the json dump")
                checked += 1
    print(f"npy of qel.exe read back: {checked} arrays on {len(files)} files")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])

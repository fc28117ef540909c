"""check_qel_export.py WINE_RUN PREFIX QEL FILE...: the Windows qel's HDF5
export of each FILE, whole and of one name's arrays (--arrays), read back by
h5py on the build machine: one dataset per array of integer, real or double
elements, with its QEL number, element type and length as `qel ls --long
--json` gives them; the others listed as skipped. Every run of qel is given
at most QEL_WAIT seconds (300)."""
import json
import sys
import tempfile
from pathlib import Path

import h5py
import numpy
from wine_qel import DTYPES, qel_runner


def exported(h5):
    """{qel_number: dataset} of every dataset in an open export."""
    found = {}

    def note(_, obj):  # visiting goes on while this returns None
        if isinstance(obj, h5py.Dataset):
            found[int(obj.attrs["qel_number"])] = obj

    h5.visititems(note)
    return found


def check(path, entries, h5, label):
    datasets = exported(h5)
    wanted = {e["qel_number"]: e for e in entries if e["type"] in DTYPES}
    if set(datasets) != set(wanted):
        sys.exit(f"{path} ({label}): datasets of QEL numbers {sorted(datasets)}, "
                 f"expected {sorted(wanted)}")
    for number, dataset in datasets.items():
        entry = wanted[number]
        if (dataset.dtype != numpy.dtype(DTYPES[entry["type"]]) or
                dataset.shape != (entry["count"],) or dataset.attrs["type_code"] != entry["type"]):
            sys.exit(f"{path} ({label}) {dataset.name}: {dataset.dtype} {dataset.shape}, "
                     f"expected {DTYPES[entry['type']]} ({entry['count']},)")
    return len(datasets)


def main(wine_run, prefix, qel, files):
    run = qel_runner(wine_run, prefix, qel)

    checked = 0
    with tempfile.TemporaryDirectory() as scratch:
        for path in files:
            entries = json.loads(run("ls", "--long", "--json", path))["arrays"]
            whole = Path(scratch) / (Path(path).stem + ".h5")
            run("export", path, whole, "--quiet")
            with h5py.File(whole, "r") as h5:
                checked += check(path, entries, h5, "all arrays")
                skipped = sorted(e["qel_number"] for e in entries if e["type"] not in DTYPES)
                if sorted(numpy.atleast_1d(h5.attrs["skipped_qel_numbers"])) != skipped:
                    sys.exit(f"{path}: skipped_qel_numbers is not {skipped}")
            named = [e for e in entries if e["type"] in DTYPES and e.get("name")]
            if named:
                name = named[0]["name"]
                some = Path(scratch) / (Path(path).stem + "_some.h5")
                run("export", path, some, "--arrays", name, "--quiet")
                with h5py.File(some, "r") as h5:
                    checked += check(path, [e for e in entries if e.get("name") == name], h5,
                                     f"--arrays {name}")
    print(f"HDF5 export of qel.exe read back: {checked} datasets of {len(files)} files")


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])

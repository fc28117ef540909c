"""What a user with xarray, zarr and fsspec (no k7m) runs on a reference set;
the reference tests run it in a Python that cannot import k7m.

    refs_reader.py OUT REFS...                       every set's Dataset, whole
    refs_reader.py OUT REFS --select VARIABLE STEP   only VARIABLE at STEP

OUT gets a pickled list of the Datasets read, in memory (numpy arrays, no
encoding), so that the test compares them with what k7m reads.
"""

import argparse
import json
import pickle

import xarray
import zarr


def opened(refs):
    options = {"fo": refs}
    with open(refs) as f:
        targets = json.load(f)["templates"].values()
    # zarr 3 reads through fsspec asynchronously, and fsspec makes the HTTP
    # file system of the targets alike only when told.
    if int(zarr.__version__.split(".")[0]) >= 3 and any(t.startswith("http") for t in targets):
        options["remote_options"] = {"asynchronous": True}
    return xarray.open_dataset(
        "reference://", engine="zarr",
        backend_kwargs={"storage_options": options, "consolidated": False})


def in_memory(ds):
    ds = ds.load()
    for variable in ds.variables.values():
        variable.encoding = {}
    return ds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("refs", nargs="+")
    parser.add_argument("--select", nargs=2, metavar=("VARIABLE", "STEP"))
    args = parser.parse_args()
    found = []
    for refs in args.refs:
        with opened(refs) as ds:
            if args.select:
                name, step = args.select
                ds = ds[[name]].isel(step=int(step))
            found.append(in_memory(ds))
    with open(args.out, "wb") as f:
        pickle.dump(found, f)


if __name__ == "__main__":
    main()

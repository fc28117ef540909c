"""qel on the reference corpus: what it reports must agree with the answers
the corpus gives for the runner's commands."""
import h5py
import numpy
import pytest

from conftest import DTYPES, sha256


def is_qel_file(expected):
    # A file whose header the library cannot read answers an empty time stamp.
    return expected["timestamp"] != ""


def listing(qel, path):
    return {e["qel_number"]: e for e in qel.json("ls", path, "--long", "--json")["arrays"]}


def test_info_agrees(qel, corpus_case):
    path, expected = corpus_case
    if not is_qel_file(expected):
        failed = qel.run("info", path, check=False)
        assert failed.returncode == 1 and failed.stdout == b""
        assert "is not a QEL result file" in failed.stderr.decode()
        return
    info = qel.json("info", path, "--json")
    assert (info["program"], info["time_stamp"], info["highest_qel_number"]) == (
        expected["program"], expected["timestamp"], expected["maxarrs"])
    assert (info["header"], info["geometry_names"], info["result_names"]) == (
        expected["header"], expected["geomnames"], expected["resnames"])
    assert info["array_names"] == len(expected["arrnams"])
    assert info["arrays"] == len(listing(qel, path))


def test_ls_agrees(qel, corpus_case):
    path, expected = corpus_case
    if not is_qel_file(expected):
        assert qel.run("ls", path, "--json", check=False).returncode == 1
        return
    arrays = listing(qel, path)
    for number, pulled in expected["pull_n"].items():
        entry = arrays.get(int(number))
        if pulled is None:
            # Not pulled: absent, or of a type or size the runner does not hand out.
            assert entry is None or entry["type"] not in DTYPES or entry["count"] == 0, entry
        else:
            assert entry is not None, number
            size = DTYPES[pulled["type"]].itemsize
            assert (entry["type"], entry["count"], entry["bytes"]) == (
                pulled["type"], pulled["count"], pulled["count"] * size)
    for name, numbers in expected["qelnums"].items():
        for index, number in enumerate(numbers):
            if number in arrays:
                assert (arrays[number]["name"], arrays[number]["index"]) == (name, index)
    for entry in arrays.values():
        assert 1 <= entry["qel_number"] <= expected["maxarrs"]
        assert entry["name"] is None or entry["name"] in expected["arrnams"]


def check_pulled(array, pulled):
    assert array.dtype == DTYPES[pulled["type"]] and array.shape == (pulled["count"],)
    assert sha256(array.tobytes()) == pulled["sha256"]
    assert array[:len(pulled["head"])].tolist() == pulled["head"]


def test_dump_npy_agrees(qel, corpus_case, tmp_path):
    path, expected = corpus_case
    for number, pulled in expected["pull_n"].items():
        out = tmp_path / f"{number}.npy"
        if pulled is not None:
            check_pulled(qel.npy(path, number, out), pulled)
            continue
        failed = qel.run("dump", path, number, "--format", "npy", "--output", out, check=False)
        assert failed.returncode != 0 and len(failed.stderr.splitlines()) == 1, number
        assert not out.exists()
    for pull in expected["pull_index"]:
        selector = f"{pull['name']}[{pull['index']}]"
        out = tmp_path / f"{selector}.npy"
        if pull["n"] is None:
            failed = qel.run("dump", path, selector, "-f", "npy", "-o", out, check=False)
            assert failed.returncode != 0 and len(failed.stderr.splitlines()) == 1, selector
            assert not out.exists()
        else:
            check_pulled(qel.npy(path, selector, out), expected["pull_n"][pull["n"]])


def test_export_agrees(qel, corpus_case, tmp_path):
    path, expected = corpus_case
    out = tmp_path / "out.h5"
    if not is_qel_file(expected):
        assert qel.run("export", path, out, check=False).returncode == 1
        assert list(tmp_path.iterdir()) == []
        return
    arrays = listing(qel, path)
    qel.run("export", path, out)
    with h5py.File(out, "r") as h5:
        assert (h5.attrs["program"], h5.attrs["time_stamp"]) == (
            expected["program"], expected["timestamp"])
        assert list(h5.attrs["header"]) == expected["header"]
        for number, pulled in expected["pull_n"].items():
            if pulled is None:
                continue
            entry = arrays[int(number)]
            where = (f"/{entry['name']}/{entry['index']}" if entry["name"]
                     else f"/unnamed/{number}")
            dataset = h5[where]
            assert (dataset.attrs["qel_number"], dataset.attrs["type_code"]) == (
                int(number), pulled["type"])
            check_pulled(dataset[()], pulled)
        skipped = [n for n, e in arrays.items() if e["type"] not in DTYPES]
        assert sorted(h5.attrs["skipped_qel_numbers"].tolist()) == sorted(skipped)

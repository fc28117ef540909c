"""qel on files whose arrays are known: every output format must give back the
exact values, in either byte order of the file, and export must put each array
where the layout says."""
import csv
import io
import json
import math
import struct

import h5py
import numpy
import pytest

from conftest import DTYPES

VALUE_FILES = ["values.qel", "values_be12.qel", "values_be8.qel"]
STRUCT_CODES = {1: "i", 2: "f", 3: "d"}


def known(samples, json_name):
    return json.loads((samples / json_name).read_text())


def known_array(entry):
    return numpy.frombuffer(bytes.fromhex(entry["hex"]), dtype=DTYPES[entry["type"]])


def same_values(text_values, entry):
    """Values read back from text must be the stored ones, bit for bit but for NaN."""
    stored = known_array(entry)
    parsed = numpy.array([float(v) for v in text_values], dtype=stored.dtype)
    assert parsed.shape == stored.shape
    both_nan = numpy.isnan(parsed) & numpy.isnan(stored) if stored.dtype.kind == "f" else False
    assert numpy.all((parsed.view(f"u{stored.itemsize}") == stored.view(f"u{stored.itemsize}"))
                     | both_nan)


@pytest.mark.parametrize("file_name", VALUE_FILES)
def test_ls_lists_every_array_without_a_name(qel, samples, file_name):
    facts = known(samples, "values.json")
    listed = qel.json("ls", samples / file_name, "--long", "--json")["arrays"]
    expected = [{"qel_number": int(n), "type": e["type"], "count": e["count"],
                 "bytes": e["count"] * DTYPES[e["type"]].itemsize}
                for n, e in facts["arrays"].items()]
    expected += [{"qel_number": int(n), "type": t} for n, t in facts["not_pulled"].items()]
    assert sorted(e["qel_number"] for e in listed) == sorted(e["qel_number"] for e in expected)
    by_number = {e["qel_number"]: e for e in listed}
    for want in expected:
        got = by_number[want["qel_number"]]
        assert got["name"] is None and got["index"] is None
        assert {k: got[k] for k in want} == want


@pytest.mark.parametrize("file_name", VALUE_FILES)
def test_every_format_gives_the_stored_values(qel, samples, tmp_path, file_name):
    path = samples / file_name
    for number, entry in known(samples, "values.json")["arrays"].items():
        array = qel.npy(path, number, tmp_path / f"{number}.npy")
        assert array.dtype == DTYPES[entry["type"]]
        assert array.tobytes() == bytes.fromhex(entry["hex"])

        dumped = qel.json("dump", path, number, "--format", "json")
        assert (dumped["qel_number"], dumped["type"], dumped["count"], dumped["name"]) == (
            int(number), entry["type"], entry["count"], None)
        same_values(dumped["values"], entry)

        rows = list(csv.reader(io.StringIO(qel.run("dump", path, number, "-f", "csv")
                                           .stdout.decode())))
        assert rows[0] == ["index", "value"]
        assert [int(r[0]) for r in rows[1:]] == list(range(entry["count"]))
        same_values([r[1] for r in rows[1:]], entry)

        lines = qel.run("dump", path, number).stdout.decode().splitlines()
        assert lines[0].startswith(f"# QEL number {number} (no name): {entry['count']} ")
        same_values([line.split()[1] for line in lines[1:]], entry)


def test_json_spells_non_finite_values_as_strings(qel, samples):
    # JSON has no NaN or infinity; qel writes strings that float() reads.
    text = qel.run("dump", samples / "values.qel", "3", "-f", "json").stdout.decode()
    values = json.loads(text)["values"]
    assert ["NaN", "Infinity", "-Infinity"] == [v for v in values if isinstance(v, str)]

    def refuse(literal):
        raise ValueError(f"not JSON: {literal}")

    json.loads(text, parse_constant=refuse)  # strict JSON: no bare NaN or Infinity


def test_names_and_indices_follow_the_qel_number_lists(qel, samples):
    facts = known(samples, "names.json")["arrays"]
    listed = {e["qel_number"]: e for e in qel.json("ls", samples / "names.qel", "--json")["arrays"]}
    for number, entry in facts.items():
        got = listed[int(number)]
        assert (got["name"], got["index"]) == (entry.get("name"), entry.get("index"))
    for number, entry in facts.items():
        if "name" in entry:
            selector = f"{entry['name']}[{entry['index']}]"
            dumped = qel.json("dump", samples / "names.qel", selector, "-f", "json")
            assert dumped["qel_number"] == int(number)
            same_values(dumped["values"], entry)


@pytest.mark.parametrize("file_name,facts_file", [
    ("values.qel", "values.json"), ("values_be8.qel", "values.json"), ("names.qel", "names.json")])
def test_export_places_every_array(qel, samples, tmp_path, file_name, facts_file):
    out = tmp_path / "out.h5"
    done = qel.run("export", samples / file_name, out)
    assert done.stdout == b""
    facts = known(samples, facts_file)
    with h5py.File(out, "r") as h5:
        for number, entry in facts["arrays"].items():
            group = {"A/B": "A%2FB", "%X": "%25X", ".": "%2E", "unnamed": "%75nnamed"}.get(
                entry.get("name"), entry.get("name"))
            dataset = h5[f"/{group}/{entry['index']}" if "name" in entry
                         else f"/unnamed/{number}"]
            assert dataset.dtype == DTYPES[entry["type"]]
            assert dataset[()].tobytes() == bytes.fromhex(entry["hex"])
            assert (dataset.attrs["qel_number"], dataset.attrs["type_code"]) == (
                int(number), entry["type"])
            if "name" in entry:
                assert h5[group].attrs["name"] == entry["name"]
                assert (dataset.attrs["name"], dataset.attrs["index"]) == (
                    entry["name"], entry["index"])
        assert sorted(h5.attrs["skipped_qel_numbers"].tolist()) == sorted(
            int(n) for n in facts["not_pulled"])
    if facts["not_pulled"]:
        assert b"not exported" in done.stderr


@pytest.mark.parametrize("little,big", [("tirpan.qel", "tirpan_be.qel"),
                                        ("lantor.qel", "lantor_be8.qel")])
def test_big_endian_samples_read_like_their_originals(qel, samples, tmp_path, little, big):
    def facts(name):
        info = qel.json("info", samples / name, "--json")
        del info["file"]
        return info, qel.json("ls", samples / name, "--long", "--json")["arrays"]

    assert facts(little) == facts(big)
    _, listed = facts(little)
    pulled = [e["qel_number"] for e in listed if e["type"] in DTYPES and e["count"] > 0]
    assert pulled
    for number in pulled:
        a = qel.npy(samples / little, number, tmp_path / "little.npy")
        b = qel.npy(samples / big, number, tmp_path / "big.npy")
        assert a.dtype == b.dtype and a.tobytes() == b.tobytes(), number


def test_version_0_file_reads_like_the_current_one(qel, samples, writable_copy):
    old = writable_copy(samples / "dorven_v0.qel")
    listed = qel.json("ls", old, "--long", "--json")["arrays"]
    assert listed == qel.json("ls", samples / "dorven.qel", "--long", "--json")["arrays"]
    assert any(e["name"] is None for e in listed)

"""dump NAME --steps and series: every load step of a name at once, row i
(value i) being what `dump NAME[i]` gives."""

import csv
import io
import json

import numpy
import pytest

REDUCE = {"max": numpy.max, "min": numpy.min, "mean": numpy.mean,
          "absmax": lambda a: numpy.abs(a).max()}


def step_names(qel, path):
    """Names of the file with more than one array, all alike."""
    listing = qel.json("ls", path, "--long", "--json")["arrays"]
    by_name = {}
    for entry in listing:
        if entry["name"] is not None:
            by_name.setdefault(entry["name"], []).append(entry)
    return [n for n, e in by_name.items()
            if len(e) > 1 and len({(x["type"], x["count"]) for x in e}) == 1
            and e[0]["type"] in (1, 2, 3)]


def npy_steps(qel, path, name, steps, out):
    qel.run("dump", path, name, "--steps", steps, "--format", "npy", "--output", out)
    return numpy.load(out, allow_pickle=False)


def single_steps(qel, path, name, steps, tmp_path):
    return [qel.npy(path, f"{name}[{i}]", tmp_path / "one.npy") for i in steps]


@pytest.mark.parametrize("file_name", ["tirpan.qel", "tirpan_be.qel", "lantor.qel",
                                       "lantor_be8.qel"])
def test_steps_equal_single_dumps(qel, samples, tmp_path, file_name):
    path = samples / file_name
    names = step_names(qel, path)
    assert names
    for name in names:
        stacked = npy_steps(qel, path, name, "all", tmp_path / "all.npy")
        singles = single_steps(qel, path, name, range(len(stacked)), tmp_path)
        assert stacked.shape == (len(singles), singles[0].size)
        for row, single in zip(stacked, singles):
            assert row.dtype == single.dtype
            assert row.tobytes() == single.tobytes()


def test_formats_and_ranges(qel, samples, tmp_path):
    path = samples / "tirpan.qel"
    everything = npy_steps(qel, path, "TNPRES", "all", tmp_path / "a.npy")
    steps = len(everything)
    assert steps >= 3
    for text, chosen in [("1:", range(1, steps)), (":2", range(0, 2)), ("1:2", [1])]:
        part = npy_steps(qel, path, "TNPRES", text, tmp_path / "p.npy")
        assert part.tobytes() == everything[list(chosen)].tobytes(), text
    rows = list(csv.reader(io.StringIO(
        qel.run("dump", path, "TNPRES", "--steps", "all", "--format", "csv").stdout.decode())))
    assert rows[0] == ["index"] + [f"step_{s}" for s in range(steps)]
    assert numpy.array(rows[1:], dtype=float)[:, 1:].T.tolist() == everything.tolist()
    as_json = qel.json("dump", path, "TNPRES", "--steps", "1:", "--format", "json")
    assert as_json["steps"] == list(range(1, steps))
    assert as_json["values"] == everything[1:].tolist()
    text = qel.run("dump", path, "TNPRES", "--steps", "all").stdout.decode().splitlines()
    assert [float(v) for v in text[1].split()[1:]] == everything[:, 0].tolist()


@pytest.mark.parametrize("steps", ["", "x", "3", "2:1", "0:99", "1:1", "-1:", "all:"])
def test_bad_ranges_fail(qel, samples, steps):
    done = qel.run("dump", samples / "tirpan.qel", "TNPRES", "--steps", steps, check=False)
    assert done.returncode in (1, 2)
    assert done.stderr.startswith(b"qel: ")
    assert done.stdout == b""


def test_steps_refused_for_one_array_and_unlike_steps(qel, samples):
    for array in ["TNPRES[0]", "118", "NOSUCH"]:
        done = qel.run("dump", samples / "tirpan.qel", array, "--steps", "all", check=False)
        assert done.returncode == 1, array


@pytest.mark.parametrize("how", sorted(REDUCE))
def test_series_reduces_each_step(qel, samples, tmp_path, how):
    path = samples / "tirpan.qel"
    for name in step_names(qel, path):
        series = qel.json("series", path, name, "--reduce", how, "--json")
        singles = single_steps(qel, path, name, range(len(series["values"])), tmp_path)
        assert series["qel_numbers"] == qel.json("dump", path, name, "--steps", "all",
                                                 "--format", "json")["qel_numbers"]
        expected = [float(REDUCE[how](s.astype(numpy.float64))) for s in singles]
        assert series["values"] == pytest.approx(expected, rel=1e-12), name
    text = qel.run("series", path, "TNPRES").stdout.decode().splitlines()
    last = single_steps(qel, path, "TNPRES", [len(text) - 2], tmp_path)[0]
    assert float(text[-1].split()[1]) == last.max()


@pytest.mark.parametrize("file_name", ["big.qel", "tirpan_be.qel", "lantor_be8.qel", "dorven_v0.qel"])
def test_element_ranges_are_slices_of_the_whole_dump(qel, samples, writable_copy, tmp_path, file_name):
    """dump --range A:B is the whole dump's [A:B] (at the ends, across a
    record's end), indexed from A in every format; past the array's end it
    is refused."""
    path = writable_copy(samples / file_name)
    listing = qel.json("ls", path, "--long", "--json")["arrays"]
    entry = max((e for e in listing if e["type"] in (1, 2, 3) and e["name"]), key=lambda e: e["count"])
    array, count = f"{entry['name']}[{entry['index']}]", entry["count"]
    whole = qel.npy(path, array, tmp_path / "whole.npy")
    for text, part in [(f"{count - 1}:", slice(count - 1, count)), (":1", slice(0, 1)),
                       ("127:129", slice(127, 129)), (f"1:{count}", slice(1, count))]:
        got = numpy.load(io.BytesIO(qel.run("dump", path, array, "--range", text, "-f", "npy").stdout))
        assert got.dtype == whole.dtype and got.tobytes() == whole[part].tobytes(), text
    first, stop = 127, min(count, 129)
    as_json = qel.json("dump", path, array, "--range", f"{first}:{stop}", "--json")
    assert (as_json["first"], as_json["count"]) == (first, stop - first)
    rows = list(csv.reader(io.StringIO(
        qel.run("dump", path, array, "--range", f"{first}:{stop}", "-f", "csv").stdout.decode())))
    assert [int(r[0]) for r in rows[1:]] == list(range(first, stop))
    lines = qel.run("dump", path, array, "--range", f"{first}:{stop}").stdout.decode().splitlines()
    assert [int(line.split()[0]) for line in lines[1:]] == list(range(first, stop))
    for bad in [f"0:{count + 1}", f"{count}:", "x"]:
        done = qel.run("dump", path, array, "--range", bad, check=False)
        assert done.returncode == 1 and done.stderr.startswith(b"qel: --range"), bad
        assert done.stdout == b""

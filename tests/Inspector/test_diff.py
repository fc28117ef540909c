"""qel diff: files that hold the same values agree whatever their byte order
or version; every kind of difference is found, reported and gives status 1;
tolerances hold at their boundary and not past it; trouble gives status 2."""
import json
import subprocess

import pytest

from conftest import _required


@pytest.fixture(scope="session")
def pairs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("diff")
    subprocess.run([_required("QEL_DIFF_FIXTURES"), folder], check=True, capture_output=True)
    return folder


def diff(qel, *args):
    return qel.run("diff", *args, check=False)


def diff_json(qel, *args):
    done = diff(qel, *args, "--json")
    return done.returncode, json.loads(done.stdout)


@pytest.mark.parametrize("a, b", [
    ("pairs/base.qel", "pairs/base.qel"),
    ("pairs/base.qel", "pairs/base_be12.qel"),
    ("pairs/base_be8.qel", "pairs/base.qel"),
    ("pairs/long.qel", "pairs/long_be12.qel"),  # read in slices that are byte-reversed
    ("pairs/long_be8.qel", "pairs/long.qel"),
    ("samples/tirpan.qel", "samples/tirpan_be.qel"),
    ("samples/lantor.qel", "samples/lantor_be8.qel"),
    ("samples/dorven.qel", "samples/dorven_v0.qel"),
    ("samples/values.qel", "samples/values_be12.qel"),  # unnamed arrays, NaN, -0.0
])
def test_twins_agree(qel, pairs, samples, writable_copy, a, b):
    folders = {"pairs": pairs, "samples": samples}

    def path(name):
        folder, file_name = name.split("/")
        # The library converts a version-0 file in place when it opens it.
        return writable_copy(folders[folder] / file_name) if "_v0" in name else \
            folders[folder] / file_name
    path_a, path_b = path(a), path(b)
    status, report = diff_json(qel, path_a, path_b)
    assert status == 0, report
    assert report["equal"] is True
    assert report["summary"]["arrays_compared"] > 0
    assert report["summary"]["arrays_different"] == 0
    done = diff(qel, path_a, path_b)
    assert done.returncode == 0
    assert done.stdout.decode().startswith(f"{report['summary']['arrays_compared']} arrays compared,"
                                           " 0 different")


def test_one_changed_value_is_named_with_both_values(qel, pairs):
    done = diff(qel, pairs / "base.qel", pairs / "changed.qel")
    assert done.returncode == 1
    lines = done.stdout.decode().splitlines()
    assert lines[:2] == ["VALS[1]: 1 of 7 elements differ", "  element 1: 64 | 65 (difference 1)"]
    assert "1 different; largest absolute difference 1 at VALS[1] element 1" in lines[-1]

    status, report = diff_json(qel, pairs / "base.qel", pairs / "changed.qel")
    assert status == 1 and report["equal"] is False
    [values] = report["values"]
    assert (values["array"], values["name"], values["index"], values["type"], values["count"],
            values["differing"]) == ("VALS[1]", "VALS", 1, 3, 7, 1)
    assert values["differences"] == [
        {"element": 1, "a": 64, "b": 65, "difference": 1, "relative": 1 / 65}]
    summary = report["summary"]
    assert summary["arrays_different"] == 1
    assert summary["largest_absolute"] == {"difference": 1, "array": "VALS[1]", "name": "VALS",
                                           "index": 1, "element": 1}


@pytest.mark.parametrize("a, b, options, status", [
    # |a - b| = 1 with a = 65, b = 64: the boundary and just past it.
    ("changed", "base", ["--atol", "1"], 0),
    ("changed", "base", ["--atol", "0.9999999"], 1),
    ("changed", "base", ["--rtol", "0.015625"], 0),  # 1/64
    ("changed", "base", ["--rtol", "0.0156"], 1),
    ("changed", "base", ["--atol", "0.5", "--rtol", "0.0078125"], 0),
    ("changed", "base", ["--atol", "0.5", "--rtol", "0.0078"], 1),
    # The relative tolerance is a fraction of B's value.
    ("base", "changed", ["--rtol", "0.0154"], 0),
    ("changed", "base", ["--rtol", "0.0154"], 1),
    # -0.0 against 0.0.
    ("base", "zero", [], 0),
    ("base", "zero", ["--strict-zero"], 1),
    # NaN agrees with NaN only; an infinity with the same infinity only.
    ("base", "nan", ["--atol", "1e300", "--rtol", "1e300"], 1),
    ("base", "inf", ["--atol", "1e300", "--rtol", "1e300"], 1),
    ("base", "huge", ["--rtol", "1e300"], 1),
    ("huge", "base", ["--rtol", "1"], 1),
    # Integers and reals take the tolerances too.
    ("base", "integer", [], 1),
    ("base", "integer", ["--atol", "1"], 0),
    ("base", "real", ["--atol", "0.25"], 0),
    ("base", "real", ["--atol", "0.2499"], 1),
    # Only the arrays asked for.
    ("base", "changed", ["--arrays", "IVAL", "RVAL"], 0),
    ("base", "changed", ["--arrays", "VALS"], 1),
])
def test_tolerances(qel, pairs, a, b, options, status):
    done = diff(qel, pairs / f"{a}.qel", pairs / f"{b}.qel", *options)
    assert done.returncode == status, done.stdout.decode()


def test_reports_values_in_their_own_type(qel, pairs):
    lines = diff(qel, pairs / "base.qel", pairs / "real.qel").stdout.decode().splitlines()
    assert "  element 1: 1.5 | 1.75 (difference 0.25)" in lines
    _, report = diff_json(qel, pairs / "base.qel", pairs / "inf.qel")
    [difference] = report["values"][0]["differences"]
    assert (difference["a"], difference["b"], difference["difference"]) == (
        "Infinity", "-Infinity", "Infinity")


@pytest.mark.parametrize("other, line, key, expected", [
    ("missing.qel", "array names only in A: IVAL", "array_names_only_in_a", ["IVAL"]),
    ("steps.qel", "load steps of VALS: 3 | 4", "load_steps", {"name": "VALS", "a": 3, "b": 4}),
    ("type.qel", "VALS[0]: double x 7 | real x 7", "shapes",
     {"array": "VALS[0]", "name": "VALS", "index": 0, "a": {"type": 3, "count": 7},
      "b": {"type": 2, "count": 7}}),
    ("header.qel", 'header[1]: "Second load case set" | "Another load case set"', "texts",
     {"what": "header", "item": 1, "a": "Second load case set", "b": "Another load case set"}),
])
def test_structure_differences(qel, pairs, other, line, key, expected):
    done = diff(qel, pairs / "base.qel", pairs / other)
    assert done.returncode == 1
    assert line in done.stdout.decode().splitlines()
    status, report = diff_json(qel, pairs / "base.qel", pairs / other)
    assert status == 1
    found = report[key]
    assert found == expected if isinstance(expected, list) else expected in found


@pytest.mark.parametrize("a, b, line, key", [
    ("unnamed_more.qel", "unnamed.qel", "unnamed arrays only in A: 3", "unnamed_only_in_a"),
    ("unnamed.qel", "unnamed_more.qel", "unnamed arrays only in B: 3", "unnamed_only_in_b"),
])
def test_unnamed_array_in_one_file_only(qel, pairs, a, b, line, key):
    done = diff(qel, pairs / a, pairs / b)
    assert done.returncode == 1
    assert line in done.stdout.decode().splitlines()
    status, report = diff_json(qel, pairs / a, pairs / b)
    assert (status, report["equal"], report[key]) == (1, False, [3])
    assert report["summary"]["arrays_compared"] == 2


def test_program_differs(qel, samples):
    status, report = diff_json(qel, samples / "tirpan.qel", samples / "lantor.qel")
    assert status == 1
    assert {"what": "program", "item": None, "a": "MERVIK/TIRPAN", "b": "LANTOR"} in report["texts"]


def test_quiet_and_max_reports(qel, pairs):
    quiet = diff(qel, pairs / "base.qel", pairs / "changed.qel", "--quiet")
    assert (quiet.returncode, quiet.stdout, quiet.stderr) == (1, b"", b"")
    lines = diff(qel, pairs / "base.qel", pairs / "changed.qel", "--max-reports", "0") \
        .stdout.decode().splitlines()
    assert lines[:2] == ["VALS[1]: 1 of 7 elements differ", "  ... 1 more"]


@pytest.mark.parametrize("args", [
    ["missing-file.qel", "base.qel"],
    ["base.qel", "not-qel.txt"],
    ["base.qel", "changed.qel", "--rtol", "-1"],
    ["base.qel", "changed.qel", "--atol", "nan"],
    ["base.qel", "changed.qel", "--atol", "abc"],
    ["base.qel", "changed.qel", "--max-reports", "x"],
    ["base.qel", "changed.qel", "--arrays", "NOSUCH"],
    ["base.qel"],
])
def test_trouble_is_status_2_and_one_line(qel, pairs, args):
    (pairs / "not-qel.txt").write_text("just some text\n" * 50)
    done = qel.run("diff", *[pairs / a if a.endswith((".qel", ".txt")) else a for a in args],
                   check=False)
    assert done.returncode == 2, done.stderr
    assert done.stdout == b""
    error = done.stderr.decode().splitlines()
    assert len(error) == 1 and error[0].startswith("qel: "), error

"""qel diff: files that hold the same values agree whatever their byte order
or version; every kind of difference is found, reported and gives status 1;
tolerances hold at their boundary and not past it; trouble gives status 2."""
import json
import math
import re
import h5py
import netCDF4
import numpy
import pytest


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
    assert ("1 different, 0 structural differences, 0 text differences; largest absolute "
            "difference 1 at VALS[1] element 1") in lines[-1]

    status, report = diff_json(qel, pairs / "base.qel", pairs / "changed.qel")
    assert status == 1 and report["equal"] is False
    [values] = report["values"]
    assert (values["array"], values["name"], values["index"], values["type"], values["count"],
            values["differing"]) == ("VALS[1]", "VALS", 1, 3, 7, 1)
    assert values["differences"] == [
        {"element": 1, "a": 64, "b": 65, "difference": 1, "relative": 1 / 65}]
    assert values["rule"] is None and report["format_version"] == 1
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
    assert (difference["a"], difference["b"], difference["difference"], difference["relative"]) \
        == ("Infinity", "-Infinity", "Infinity", "Infinity")
    assert report["summary"]["largest_relative"]["difference"] == "Infinity"
    assert "largest relative difference inf at VALS[1] element 4" in \
        diff(qel, pairs / "base.qel", pairs / "inf.qel").stdout.decode()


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
    ["base.qel", "changed.qel", "--max-reports", "-1"],
    ["base.qel", "changed.qel", "--tol", "VALS"],
    ["base.qel", "changed.qel", "--tol", "VALS=atol:-1"],
    ["base.qel", "changed.qel", "--tol", "VALS=atol:1,wide:2"],
    ["base.qel", "changed.qel", "--tol", "VALS="],
    ["base.qel", "changed.qel", "--tol-file", "no-such-file"],
    ["base.qel", "changed.qel", "--ignore", "texts"],
    ["base.qel", "changed.qel", "--combine", "both"],
    ["base.qel", "changed.qel", "--output", "base.qel"],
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


# The gate's settings. VALS[1] element 1 is 64 in base.qel and 65 in
# changed.qel; the largest finite magnitude of base's VALS is 64.
@pytest.mark.parametrize("a, b, options, status", [
    # Per-pattern tolerances: a glob on the name, the first match wins, the
    # parts not given are 0, and --atol/--rtol hold for the arrays no rule matches.
    ("base", "changed", ["--tol", "VALS=atol:1"], 0),
    ("base", "changed", ["--tol", "V*=atol:1"], 0),
    ("base", "changed", ["--tol", "V[A-Z]LS=atol:1"], 0),
    ("base", "changed", ["--tol", "V?=atol:1"], 1),
    ("base", "changed", ["--tol", "R*=atol:1"], 1),
    ("base", "changed", ["--tol", "V*=atol:0", "--tol", "VALS=atol:1"], 1),
    ("base", "changed", ["--tol", "VALS=atol:1", "--tol", "V*=atol:0"], 0),
    ("base", "changed", ["--atol", "1", "--tol", "VALS=rtol:0.001"], 1),
    ("base", "real", ["--tol", "V*=atol:1", "--atol", "0.25"], 0),
    ("base", "real", ["--tol", "V*=atol:1"], 1),
    ("base", "changed", ["--tol", "VALS=atol:0.5,rtol:0.0078125"], 0),
    # The combination: sum by default, `either` within one part alone.
    ("base", "changed", ["--atol", "0.5", "--rtol", "0.0078125", "--combine", "either"], 1),
    ("base", "changed", ["--atol", "1", "--rtol", "0.0078125", "--combine", "either"], 0),
    ("base", "changed", ["--tol", "VALS=atol:0.5,rtol:0.015625", "--combine", "either"], 0),
    # Peak-relative: P times the largest finite magnitude of A's array (64).
    ("base", "changed", ["--tol", "VALS=peak:0.015625"], 0),
    ("base", "changed", ["--tol", "VALS=peak:0.0156"], 1),
    ("changed", "base", ["--tol", "VALS=peak:0.0154"], 0),  # A's peak is 65 there
    ("base", "changed", ["--tol", "VALS=peak:0.01,atol:0.36"], 0),
    ("base", "changed", ["--tol", "VALS=peak:0.01,atol:0.36", "--combine", "either"], 1),
    # Exclusions: of values, of structure, of unnamed arrays by QEL number.
    ("base", "changed", ["--exclude", "V*"], 0),
    ("base", "changed", ["--exclude", "I*"], 1),
    # (missing.qel's book-keeping arrays differ too, by the array it lacks.)
    ("base", "missing", ["--exclude", "IVAL", "--exclude", "KEYQEL", "--exclude", "IARRNM",
                         "--exclude", "NUMQEL"], 0),
    ("base", "missing", ["--exclude", "KEYQEL", "--exclude", "IARRNM", "--exclude", "NUMQEL"], 1),
    ("unnamed_more", "unnamed", ["--exclude", "3"], 0),
    ("unnamed_more", "unnamed", ["--exclude", "2"], 1),
    # Texts left out (the header's lines are also the array ICTEXT).
    ("base", "header", ["--ignore", "header", "--exclude", "ICTEXT"], 0),
    ("base", "header", ["--exclude", "ICTEXT"], 1),
    ("base", "header", ["--ignore", "result-names", "--ignore", "geometry-names",
                        "--exclude", "ICTEXT"], 1),
])
def test_gate_settings(qel, pairs, a, b, options, status):
    done = diff(qel, pairs / f"{a}.qel", pairs / f"{b}.qel", *options)
    assert done.returncode == status, (done.stdout.decode(), done.stderr.decode())


def test_tolerance_file_and_rule_in_reports(qel, pairs, tmp_path):
    rules = tmp_path / "tolerances"
    rules.write_text("# per quantity\n\nR*=atol:0.5\n  VALS=atol:0.5 \n")
    status, report = diff_json(qel, pairs / "base.qel", pairs / "changed.qel", "--tol-file", rules,
                               "--tol", "IVAL=rtol:1")
    assert status == 1
    assert [r["pattern"] for r in report["tolerance"]["rules"]] == ["IVAL", "R*", "VALS"]
    assert report["values"][0]["rule"] == "VALS"
    assert "VALS[1]: 1 of 7 elements differ (tolerance of VALS)" in \
        diff(qel, pairs / "base.qel", pairs / "changed.qel", "--tol-file", rules).stdout.decode()
    rules.write_text("VALS=atol:1\nnonsense\n")
    done = diff(qel, pairs / "base.qel", pairs / "changed.qel", "--tol-file", rules)
    assert done.returncode == 2 and b"line 2" in done.stderr


def summary_of_text(line):
    """The figures of the text's summary line, in the JSON summary's terms."""
    found = re.fullmatch(
        r"(\d+) arrays compared, (\d+) different, (\d+) structural differences?, "
        r"(\d+) text differences?; largest absolute difference (.*); "
        r"largest relative difference (.*)", line)
    assert found, line
    compared, different, structural, texts, absolute, relative = found.groups()

    def largest(text):
        if text == "none":
            return None
        value, array, element = re.fullmatch(r"(\S+) at (\S+) element (\d+)", text).groups()
        return {"difference": float(value), "array": array, "element": int(element)}
    return {"arrays_compared": int(compared), "arrays_different": int(different),
            "structural_differences": int(structural), "text_differences": int(texts),
            "largest_absolute": largest(absolute), "largest_relative": largest(relative)}


@pytest.mark.parametrize("a, b, options", [
    ("base", "base", []),
    ("base", "changed", []),
    ("base", "changed", ["--atol", "1"]),
    ("base", "inf", []),
    ("base", "missing", []),
    ("base", "steps", []),
    ("base", "type", []),
    ("base", "header", []),
    ("unnamed_more", "unnamed", []),
])
def test_text_and_json_agree(qel, pairs, a, b, options):
    done = diff(qel, pairs / f"{a}.qel", pairs / f"{b}.qel", *options)
    status, report = diff_json(qel, pairs / f"{a}.qel", pairs / f"{b}.qel", *options)
    assert done.returncode == status == (0 if report["equal"] else 1)
    from_text = summary_of_text(done.stdout.decode().splitlines()[-1])
    summary = report["summary"]
    for key in ["largest_absolute", "largest_relative"]:
        if summary[key] is not None:
            summary[key] = {"difference": float(summary[key]["difference"]),
                            "array": summary[key]["array"], "element": summary[key]["element"]}
    assert from_text == {k: summary[k] for k in from_text}
    # A structural or text difference is a difference: the status says so.
    counts = [summary["arrays_different"], summary["structural_differences"],
              summary["text_differences"]]
    assert (status == 1) == (sum(counts) > 0)


def test_structural_difference_counts(qel, pairs):
    done = diff(qel, pairs / "unnamed_more.qel", pairs / "unnamed.qel")
    assert done.returncode == 1
    assert "2 arrays compared, 0 different, 1 structural difference, 0 text differences;" in \
        done.stdout.decode()
    _, report = diff_json(qel, pairs / "unnamed_more.qel", pairs / "unnamed.qel")
    assert (report["equal"], report["summary"]["structural_differences"]) == (False, 1)


def test_only_differences(qel, pairs):
    same = diff(qel, pairs / "base.qel", pairs / "base.qel", "--only-differences")
    assert (same.returncode, same.stdout) == (0, b"")
    lines = diff(qel, pairs / "base.qel", pairs / "changed.qel", "--only-differences") \
        .stdout.decode().splitlines()
    assert lines == ["VALS[1]: 1 of 7 elements differ", "  element 1: 64 | 65 (difference 1)"]
    _, report = diff_json(qel, pairs / "base.qel", pairs / "changed.qel", "--only-differences")
    assert "values" in report and "texts" not in report and "shapes" not in report


@pytest.mark.parametrize("b, element, worst", [
    ("changed", 1, 1.0),
    ("inf", 4, -math.inf),  # -inf − inf
    ("nan", 2, math.nan),   # 1 against NaN
])
def test_difference_file(qel, pairs, tmp_path, b, element, worst):
    out = tmp_path / "diff.nc"
    done = diff(qel, pairs / "base.qel", pairs / f"{b}.qel", "--output", out)
    assert done.returncode == 1, done.stderr
    with h5py.File(out, "r") as f:
        assert (f.attrs["file_a"], f.attrs["file_b"]) == (str(pairs / "base.qel"),
                                                          str(pairs / f"{b}.qel"))
        vals = f["VALS"]
        assert vals.shape == (3, 7) and vals.dtype == numpy.float64
        expected = numpy.zeros((3, 7))
        expected[1, element] = worst
        # Equal values, NaN against NaN and an infinity against itself are 0.
        numpy.testing.assert_array_equal(vals[...], expected)
        assert list(vals.attrs["worst_rows"]) == [1]
        assert list(vals.attrs["worst_elements"]) == [element]
        numpy.testing.assert_array_equal(vals.attrs["worst_differences"], [worst])
        assert not f["IVAL"][...].any() and list(f["IVAL"].attrs["worst_elements"]) == []
    with netCDF4.Dataset(out) as nc:
        assert nc.variables["VALS"].dimensions == ("step", "VALS_index")
        numpy.testing.assert_array_equal(nc.variables["VALS"][:].filled(numpy.nan), expected)


def test_difference_file_of_arrays_not_compared(qel, pairs, tmp_path):
    out = tmp_path / "diff.h5"
    done = diff(qel, pairs / "base.qel", pairs / "changed.qel", "--output", out,
                "--exclude", "IVAL", "--max-reports", "0")
    assert done.returncode == 1
    with h5py.File(out, "r") as f:
        assert numpy.isnan(f["IVAL"][...]).all()  # not compared
        assert f["VALS"][1, 1] == 1 and list(f["VALS"].attrs["worst_elements"]) == []

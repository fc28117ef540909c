"""The viewer's HTTP API (what h5web's h5grove provider asks) gives the same
values and attributes as k7m, and refuses what it must."""

import io
import json
import os
import signal

import numpy
import pytest

import k7m
from corpus_cases import CASES as CORPUS_CASES
from corpus_cases import case_file as corpus_file
from viewer_server import serving


def expected_values(f, variable):
    """The variable's values as k7m gives them: its rows stacked."""
    rows = [f.array(n) for n in variable.qel_numbers]
    return numpy.stack(rows) if len(variable.dims) > 1 else rows[0]


def from_json(values, like):
    """JSON values (null for what is not finite) as an array like ``like``."""
    a = numpy.array(values, dtype=object)
    if like.dtype.kind == "f":
        a[numpy.equal(a, None)] = numpy.nan
        return a.astype(like.dtype)
    return a.astype(like.dtype)


def assert_same(got, want):
    assert got.dtype == want.dtype and got.shape == want.shape
    numpy.testing.assert_array_equal(got, want)


def escaped(name):
    return name.replace("%", "%25").replace("/", "%2F")


def check_file(path):
    """Every variable's group, with its values whole in both formats, its
    attributes and its axes; the root's attributes are the file's own."""
    with k7m.open(path) as f, serving([path]) as viewer:
        key = viewer.keys[0]
        layout = f.layout()
        root = viewer.json("meta", file=key, path="/")
        assert [c["name"] for c in root["children"]] == [escaped(v.name) for v in layout.variables]
        assert {c["kind"] for c in root["children"]} <= {"group"}
        attrs = viewer.json("attr", file=key, path="/")
        assert attrs["program"] == f.program and attrs["time_stamp"] == f.timestamp
        assert attrs["header"] == f.header and attrs["geometry_names"] == f.geometries
        assert attrs["result_names"] == f.results and attrs["skipped_arrays"] == layout.skipped
        assert attrs["highest_qel_number"] == f.maxarrs
        assert {a["name"] for a in root["attributes"]} == set(attrs)
        for variable, child in zip(layout.variables, root["children"]):
            group = "/" + child["name"]
            name, dims = escaped(variable.name), [escaped(d) for d in variable.dims]
            assert viewer.json("attr", file=key, path=group) == {"NX_class": "NXdata", "signal": name, "axes": dims}
            meta = viewer.json("meta", file=key, path=group)
            assert [c["name"] for c in meta["children"]] == [name, *dims]
            assert viewer.json("paths", file=key, path=group) == [group] + [f"{group}/{n}" for n in [name, *dims]]
            dataset = f"{group}/{name}"
            want = expected_values(f, variable)
            meta = viewer.json("meta", file=key, path=dataset)
            assert meta["kind"] == "dataset" and meta["shape"] == list(want.shape)
            assert viewer.json("attr", file=key, path=dataset) == {
                "array_name": variable.array_name,
                "dimensions": list(variable.dims),
                "qel_numbers": list(variable.qel_numbers),
            }
            status, body = viewer.api("data", file=key, path=dataset, format="bin", dtype="safe")
            assert status == 200
            assert_same(numpy.frombuffer(body, want.dtype).reshape(want.shape), want)
            assert_same(from_json(viewer.json("data", file=key, path=dataset), want), want)
            for dim, size in zip(dims, want.shape):
                assert viewer.json("data", file=key, path=f"{group}/{dim}") == list(range(size))


@pytest.mark.parametrize("case", CORPUS_CASES)
def test_corpus_case_reads_as_k7m_reads_it(case, tmp_path):
    check_file(corpus_file(case, tmp_path))


@pytest.mark.parametrize("name", ["tirpan.qel", "lantor.qel", "dorven.qel", "tirpan_be.qel"])
def test_sample_reads_as_k7m_reads_it(samples, name):
    check_file(samples / name)


@pytest.mark.parametrize("name", ["names.qel", "texts.qel", "empty.qel"])
def test_fixture_reads_as_k7m_reads_it(fixtures, name):
    # names.qel holds names with '/' and '%', texts.qel texts in Latin-1 and UTF-8,
    # empty.qel arrays of no elements (and a dimension of none)
    check_file(fixtures / name)


# (selection, the same as numpy indices on a 2-D dataset of R rows, C columns)
SELECTIONS = [
    ("0", lambda a: a[0]),
    ("0,:", lambda a: a[0]),
    ("{R1},:", lambda a: a[-1]),
    (":,1:3", lambda a: a[:, 1:3]),
    ("1:{R},0:{C}:2", lambda a: a[1:, ::2]),
    ("0,{C1}", lambda a: a[0, -1]),
    ("::2", lambda a: a[::2]),
    (" 1 , 2 ", lambda a: a[1, 2]),
]
REFUSED = ["{R},:", "0,{C}", "0:{R2}", ":,0:{C2}", "0,0,0", "a", "-1", "0:1:0", "2:1", "1.5", "0,:,",
           # digits of other scripts: a superscript two (isdigit() but not int()), an
           # Arabic-Indic one and a full-width one (int() reads both as 1); a Unicode blank
           "\u00b2", "\u0661", "0,\u0661", "\uff11:", "\u20030", "1_0", "+1"]


def test_selections_of_rows_and_ranges(tirpan):
    variable = next(v for v in tirpan.layout().variables if v.name == "TNPRES")
    want = expected_values(tirpan, variable)
    R, C = want.shape
    assert R >= 2 and C >= 3
    sizes = {"R": R, "C": C, "R1": R - 1, "C1": C - 1, "R2": R + 1, "C2": C + 1}
    with serving([tirpan.path]) as viewer:
        key = viewer.keys[0]
        for text, index in SELECTIONS:
            selection = text.format(**sizes)
            expected = numpy.asarray(index(want))
            status, body = viewer.api("data", file=key, path="/TNPRES/TNPRES", selection=selection, format="bin")
            assert status == 200, (selection, body)
            assert_same(numpy.frombuffer(body, want.dtype).reshape(expected.shape), expected)
            got = viewer.json("data", file=key, path="/TNPRES/TNPRES", selection=selection)
            assert_same(from_json(got, expected), expected)
            flat = viewer.json("data", file=key, path="/TNPRES/TNPRES", selection=selection, flatten="true")
            assert flat == numpy.asarray(got, dtype=object).reshape(-1).tolist()
            status, body = viewer.api("data", file=key, path="/TNPRES/TNPRES", selection=selection, format="npy")
            assert status == 200
            assert_same(numpy.load(io.BytesIO(body)), expected)
        for text in REFUSED:
            selection = text.format(**sizes)
            status, body = viewer.api("data", file=key, path="/TNPRES/TNPRES", selection=selection, format="bin")
            assert status == 400, (selection, body)
            assert "message" in json.loads(body)
        assert viewer.api("data", file=key, path="/TNPRES/TNPRES", format="tiff")[0] == 400
        status, body = viewer.api("meta", file=key, path="/NOSUCH")
        assert status == 404 and "not a valid path" in json.loads(body)["message"]
        assert viewer.api("data", file=key, path="/TNPRES/TNPRES/0")[0] == 404
        assert viewer.api("data", file=key, path="/TNPRES")[0] == 404  # a group has no values
        # an axis's positions, selected as values are
        assert viewer.json("data", file=key, path="/TNPRES/TNPRES_index", selection=f"1:{C}:2") == list(range(1, C, 2))
        assert viewer.json("data", file=key, path="/TNPRES/step", selection="1") == 1
        assert viewer.api("data", file=key, path="/TNPRES/step", selection=f"{R}")[0] == 400



def test_a_selection_larger_than_one_answer_is_refused(tirpan, monkeypatch):
    from k7m.viewer import selection

    variable = next(v for v in tirpan.layout().variables if v.name == "TNPRES")
    row = variable.count * variable.dtype.itemsize
    monkeypatch.setattr(selection, "MAX_BYTES", 2 * row)
    monkeypatch.setattr(selection, "MAX_JSON_BYTES", row)
    with serving([tirpan.path]) as viewer:
        key = viewer.keys[0]
        status, body = viewer.api("data", file=key, path="/TNPRES/TNPRES", format="bin")
        assert status == 400 and "more than" in json.loads(body)["message"]
        assert viewer.api("data", file=key, path="/TNPRES/TNPRES", selection="0:2", format="bin")[0] == 200
        # JSON, dearer per value, gets less
        assert viewer.api("data", file=key, path="/TNPRES/TNPRES", selection="0:2", format="json")[0] == 400
        assert viewer.api("data", file=key, path="/TNPRES/TNPRES", selection="0", format="json")[0] == 200


def test_files_with_the_same_base_name_each_read_their_own(samples, tmp_path):
    other = tmp_path / "tirpan.qel"
    other.write_bytes((samples / "lantor.qel").read_bytes())
    with serving([samples / "tirpan.qel", other]) as viewer:
        status, body = viewer.get(f"/{viewer.token}/api/files")
        assert status == 200 and json.loads(body) == ["tirpan.qel", "tirpan.qel~2"]
        programs = [viewer.json("attr", file=key, path="/")["program"] for key in viewer.keys]
        sources = [viewer.json("attr", file=key, path="/")["source_file"] for key in viewer.keys]
    with k7m.open(samples / "lantor.qel") as lantor, k7m.open(samples / "tirpan.qel") as tirpan:
        assert programs == [tirpan.program, lantor.program] and programs[0] != programs[1]
    assert sources == [str(samples / "tirpan.qel"), str(other)]


def test_a_runner_that_died_is_an_error_with_its_reason(samples):
    with serving([samples / "tirpan.qel"], isolate=True) as viewer:
        os.kill(viewer.files[0].runner_pid, signal.SIGKILL)
        status, body = viewer.api("data", file=viewer.keys[0], path="/TNPRES/TNPRES", format="bin")
        assert status == 500 and "runner" in json.loads(body)["message"].lower()


def numpy_envelope(values, buckets):
    """Each bucket's least and greatest value as numpy gives them (NaN left
    out, NaN for a bucket of NaN alone)."""
    n = min(buckets, len(values))
    edges = [i * len(values) // n for i in range(n + 1)]
    parts = [values[a:b].astype(numpy.float64) for a, b in zip(edges, edges[1:])]
    with numpy.errstate(invalid="ignore"):
        return numpy.array([numpy.fmin.reduce(p) for p in parts] + [numpy.fmax.reduce(p) for p in parts])


# (file, dataset, selection, buckets, the elements numpy reduces: row, start, stop)
ENVELOPES = [
    ("big.qel", "/BIG_0/BIG_0", None, 1000, (0, 0, None)),
    ("big.qel", "/BIG_0/BIG_0", "1000:1080", 7, (0, 1000, 1080)),   # buckets of 11 and 12
    ("big.qel", "/BIG_0/BIG_0", "3999990:", 64, (0, 3999990, None)),  # more buckets than elements
    ("values.qel", "/unnamed_2/unnamed_2", None, 5, (0, 0, None)),  # NaN, infinities, extremes
    ("values.qel", "/unnamed_3/unnamed_3", "5:9", 1, (0, 5, 9)),
    ("values.qel", "/unnamed_1/unnamed_1", None, 4, (0, 0, None)),  # the int32 extremes, exact
    ("values.qel", "/unnamed_6/unnamed_6", "17", 3, (0, 17, 18)),
    ("big.qel", "/TNPRES/TNPRES", "2,1:5", 3, (2, 1, 5)),
]


@pytest.mark.parametrize("isolate", [False, True])
def test_the_envelope_is_numpys_least_and_greatest_per_bucket(fixtures, monkeypatch, isolate):
    from k7m.viewer import envelope

    monkeypatch.setattr(envelope, "CHUNK_BYTES", 4000)  # buckets across the pieces read
    files = sorted({case[0] for case in ENVELOPES})
    with serving([fixtures / name for name in files], isolate=isolate) as viewer:
        keys = dict(zip(files, viewer.keys))
        for name, path, selection, buckets, (row, start, stop) in ENVELOPES:
            query = {"file": keys[name], "path": path, "buckets": buckets}
            if selection is not None:
                query["selection"] = selection
            status, body = viewer.api("envelope", **query)
            assert status == 200, (path, body)
            values = expected_values(viewer.files[files.index(name)], _variable(viewer, name, files, path))
            values = values[row] if values.ndim == 2 else values
            numpy.testing.assert_array_equal(numpy.frombuffer(body, numpy.float64),
                                             numpy_envelope(values[start:stop], buckets), err_msg=path)
        key = keys["big.qel"]
        for bad in [{"buckets": 0}, {"buckets": envelope.MAX_BUCKETS + 1}, {"buckets": "x"}, {},
                    {"buckets": 4, "selection": "0:10:2"}, {"buckets": 4, "selection": "4000001:"}]:
            assert viewer.api("envelope", file=key, path="/BIG_0/BIG_0", **bad)[0] == 400, bad
        assert viewer.api("envelope", file=key, path="/BIG_0/BIG_0", buckets=4, selection="4000000:") == (200, b"")
        assert viewer.api("envelope", file=key, path="/TNPRES/TNPRES", buckets=4, selection="0:2,:")[0] == 400
        assert viewer.api("envelope", file=key, path="/TNPRES/step", buckets=4)[0] == 400


def _variable(viewer, name, files, path):
    f = viewer.files[files.index(name)]
    return next(v for v in f.layout().variables if "/" + escaped(v.name) == path.rsplit("/", 1)[0])

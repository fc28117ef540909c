"""k7m.references: reference sets through which zarr and fsspec read result
files with no k7m. The Dataset read through them is the engine="qel" one
(values byte for byte, names, dimensions, attributes) on every sample file,
fixture and corpus case; so it is in a Python that cannot import k7m, and
from a loopback HTTP server that is asked for the bytes of the chunks read
and no others. Several files combine along `run`, a thousand of them open
lazily; files that differ, URLs that cannot name the files and arrays a
reference cannot describe are told, not passed over."""

import json
import os
import pickle
import shutil
import site
import subprocess
import sys

import numpy
import pytest
import xarray as xr

import k7m
from corpus_cases import CASES as CORPUS_CASES
from corpus_cases import load_case
from range_server import RangeServer
from test_xarray import qel_of_this_build

SAMPLES = ["lantor.qel", "tirpan.qel", "dorven.qel", "tirpan_be.qel", "lantor_be8.qel",
           "dorven_v0.qel"]
FIXTURES = ["values.qel", "values_be12.qel", "values_be8.qel", "texts.qel", "clash.qel",
            "empty.qel"]
READER = os.path.join(os.path.dirname(__file__), "refs_reader.py")


@pytest.fixture(autouse=True)
def in_process(monkeypatch):
    """References are made in-process whatever K7M_ISOLATE says; the
    engine="qel" Datasets they are compared with are read alike."""
    monkeypatch.delenv("K7M_ISOLATE", raising=False)


def through_references(refs):
    return xr.open_dataset("reference://", engine="zarr",
                           backend_kwargs={"storage_options": {"fo": refs}, "consolidated": False})


def native(values):
    return numpy.ascontiguousarray(values, dtype=values.dtype.newbyteorder("="))


def assert_same(got, expected):
    """`got` is `expected`: the same variables with the same dimensions,
    attributes and values (their bytes in the machine's order, so that -0.0,
    NaN payloads and subnormals count), and the same dataset attributes."""
    assert sorted(got.variables) == sorted(expected.variables)
    assert got.identical(expected)
    for name, variable in expected.variables.items():
        mine = got[name].values
        assert mine.dtype.newbyteorder("=") == variable.dtype.newbyteorder("="), name
        assert native(mine).tobytes() == native(variable.values).tobytes(), name


def copied(path, folder):
    os.makedirs(folder, exist_ok=True)
    return shutil.copy(path, os.path.join(folder, os.path.basename(path)))


@pytest.fixture(scope="module")
def every_file(samples, fixtures, tmp_path_factory):
    """Each sample file, fixture and corpus case (a copy: opening an old
    version converts it), by a label."""
    folder = tmp_path_factory.mktemp("every")
    files = {name: copied(samples / name, folder / "samples") for name in SAMPLES}
    files.update({name: copied(fixtures / name, folder / "fixtures") for name in FIXTURES})
    if os.path.isdir(os.environ.get("QEL_CORPUS_DIR", "")):
        for case in CORPUS_CASES:
            path, _ = load_case(case, folder)
            files[case] = copied(path, folder / case)
    return files


def expected_of(path):
    with xr.open_dataset(path, engine="qel") as ds:
        return ds.load()


@pytest.mark.parametrize("label", SAMPLES + FIXTURES + CORPUS_CASES)
def test_the_references_read_as_the_qel_engine_does(every_file, label):
    if label not in every_file:
        pytest.skip(f"reference corpus not found: {os.environ.get('QEL_CORPUS_DIR') or '(unset)'}")
    path = every_file[label]
    refs = k7m.references(path)
    assert refs["templates"] == {"f0": os.path.abspath(path)}
    with through_references(refs) as ds:
        assert_same(ds.load(), expected_of(path))


def test_the_byte_order_is_the_files_own(samples):
    little = k7m.references(samples / "tirpan.qel")["refs"]
    big = k7m.references(samples / "tirpan_be.qel")["refs"]
    assert json.loads(little["TNPRES/.zarray"])["dtype"] == "<f8"
    assert json.loads(big["TNPRES/.zarray"])["dtype"] == ">f8"
    assert json.loads(big["MSTRU/.zarray"])["dtype"] == ">i4"
    # The same data in the same place: only the order of its bytes differs.
    assert little["TNPRES/1.0"][1:] == big["TNPRES/1.0"][1:]


def test_qel_refs_writes_what_references_gives_whatever_k7m_isolate_says(samples, monkeypatch):
    path = samples / "lantor_be8.qel"
    monkeypatch.setenv("K7M_ISOLATE", "1")
    written = subprocess.run([qel_of_this_build(), "refs", str(path)], check=True,
                             capture_output=True).stdout
    assert json.loads(written) == k7m.references(path)


@pytest.fixture(scope="module")
def python_without_k7m(tmp_path_factory):
    """A Python with this one's packages but k7m. A system interpreter run
    isolated (-I) sees none of PYTHONPATH, which brings k7m here; from a
    virtual environment (the registry's, k7m installed in it), one of its own
    whose site-packages link every package of this one's but k7m's."""
    command = [sys.executable, "-I"]
    if sys.prefix != sys.base_prefix:
        folder = tmp_path_factory.mktemp("reader") / "venv"
        subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(folder)], check=True)
        python = str(folder / "bin" / "python")
        own = subprocess.run([python, "-c", "import site; print(site.getsitepackages()[0])"],
                             check=True, capture_output=True, text=True).stdout.strip()
        for packages in site.getsitepackages():
            for entry in os.listdir(packages):
                if not entry.lower().startswith("k7m") and not os.path.exists(os.path.join(own, entry)):
                    os.symlink(os.path.join(packages, entry), os.path.join(own, entry))
        command = [python, "-I"]
    tried = subprocess.run([*command, "-c", "import k7m"], capture_output=True, text=True)
    assert "No module named 'k7m'" in tried.stderr, tried.stderr
    return command


def read_without_k7m(command, tmp_path, refs, *selection):
    """The Datasets that refs_reader.py reads, in a Python without k7m."""
    names = []
    for i, r in enumerate(refs):
        names.append(str(tmp_path / f"refs{i}.json"))
        with open(names[-1], "w") as f:
            json.dump(r, f)
    out = tmp_path / "read.pickle"
    subprocess.run([*command, READER, str(out), *names, *selection], check=True, timeout=240)
    with open(out, "rb") as f:
        return pickle.load(f)


def test_a_python_without_k7m_reads_them_alike(every_file, python_without_k7m, tmp_path):
    paths = list(every_file.values())
    got = read_without_k7m(python_without_k7m, tmp_path, [k7m.references(p) for p in paths])
    for path, ds in zip(paths, got):
        assert_same(ds, expected_of(path))


def test_over_http_a_read_asks_for_the_bytes_of_its_chunks_alone(samples, python_without_k7m,
                                                                  tmp_path):
    served = tmp_path / "served"
    paths = [copied(samples / name, served) for name in ("tirpan.qel", "tirpan_be.qel")]
    with RangeServer(served, limit=500) as server:
        refs = [k7m.references(p, server.url) for p in paths]
        [one_step] = read_without_k7m(python_without_k7m, tmp_path, refs[:1], "--select", "TNPRES", "1")
        _, offset, length = refs[0]["refs"]["TNPRES/1.0"]
        assert server.log == [("/tirpan.qel", offset, offset + length)]
        assert one_step.TNPRES.values.tobytes() == expected_of(paths[0]).TNPRES[1].values.tobytes()
        del server.log[:]
        whole = read_without_k7m(python_without_k7m, tmp_path, refs)
        assert {path for path, _, _ in server.log} == {"/tirpan.qel", "/tirpan_be.qel"}
    for path, ds in zip(paths, whole):
        expected = expected_of(path)
        expected.attrs["source_file"] = server.url + os.path.basename(path)
        assert_same(ds, expected)


def patch(path, offset, data):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def test_runs_combine_along_run_each_as_its_file_reads(samples, tmp_path):
    paths = [copied(samples / "tirpan.qel", tmp_path / f"run{i}") for i in range(3)]
    _, offset, length = k7m.references(paths[1])["refs"]["TNPRES/2.0"]
    patch(paths[1], offset, numpy.arange(length // 8, dtype="<f8").tobytes())
    with through_references(k7m.references(paths)) as ds:
        assert ds.TNPRES.dims == ("run", "step", "TNPRES_index")
        assert ds.attrs["source_file"] == [os.path.abspath(p) for p in paths]
        for run, path in enumerate(paths):
            expected = expected_of(path)
            for name in expected.data_vars:
                assert native(ds[name][run].values).tobytes() == native(expected[name].values).tobytes()
            for key in ("program", "time_stamp", "header", "result_names"):
                assert ds.attrs[key][run] == expected.attrs[key]
        assert ds.attrs["skipped_arrays"] == []
    assert list(expected_of(paths[1]).TNPRES[2].values) == list(range(length // 8))


def causes(error):
    """The texts of `error` and of the exceptions it came from."""
    texts = []
    while error is not None:
        texts.append(str(error))
        error = error.__cause__ or error.__context__
    return " / ".join(texts)


def test_a_thousand_runs_open_lazily(samples, tmp_path):
    folder = tmp_path / "runs"
    folder.mkdir()
    original = samples / "dorven.qel"
    paths = [str(folder / f"run{i:04}.qel") for i in range(1000)]
    for p in paths:
        os.link(original, p)
    refs = k7m.references(paths)
    # Opening reads nothing of the files: the set opens with them gone, and
    # only a read of values needs them.
    folder.rename(tmp_path / "away")
    with through_references(refs) as ds:
        assert ds.sizes["run"] == 1000
        with pytest.raises(Exception) as raised:
            ds.DYNRES[999].values
        assert paths[999] in causes(raised.value)
    (tmp_path / "away").rename(folder)
    with through_references(refs) as ds:
        expected = expected_of(original)
        assert ds.DYNRES[999].values.tobytes() == expected.DYNRES.values.tobytes()


@pytest.mark.parametrize("names, first_that_differs, why", [
    (["tirpan.qel", "tirpan_be.qel"], "tirpan_be.qel", "its data is big-endian, the first's little-endian"),
    (["tirpan.qel", "tirpan.qel", "lantor.qel"], "lantor.qel", "variable"),
    (["dorven.qel", "tirpan.qel"], "tirpan.qel", "load steps"),
])
def test_runs_that_differ_are_not_combined(samples, tmp_path, names, first_that_differs, why):
    paths = [copied(samples / n, tmp_path / str(i)) for i, n in enumerate(names)]
    with pytest.raises(k7m.Error) as raised:
        k7m.references(paths)
    said = str(raised.value)
    assert said.startswith(f"{paths[names.index(first_that_differs, 1)]} cannot be combined with {paths[0]}: ")
    assert why in said


def test_targets_are_paths_a_url_or_names_under_a_base(samples, tmp_path):
    one = copied(samples / "tirpan.qel", tmp_path / "a")
    other = copied(samples / "tirpan.qel", tmp_path / "b")
    spaced = shutil.copy(one, tmp_path / "a" / "run 2.qel")
    assert k7m.references(one, "http://h/x.qel")["templates"] == {"f0": "http://h/x.qel"}
    assert k7m.references([one, spaced], "http://h/runs/")["templates"] == {
        "f0": "http://h/runs/tirpan.qel", "f1": "http://h/runs/run%202.qel"}
    with pytest.raises(k7m.Error, match="names one file, not 2: end it with /"):
        k7m.references([one, spaced], "http://h/x.qel")
    with pytest.raises(k7m.Error, match="would both be http://h/runs/tirpan.qel"):
        k7m.references([one, other], "http://h/runs/")
    with pytest.raises(k7m.Error, match="at least one file"):
        k7m.references([])


def test_what_a_reference_cannot_describe_is_listed(fixtures, samples, tmp_path):
    cut = copied(fixtures / "values.qel", tmp_path / "cut")
    os.truncate(cut, os.path.getsize(cut) - 512)  # array 6, 1500 doubles, loses its end
    with through_references(k7m.references(cut)) as ds:
        assert ds.attrs["skipped_arrays"] == [
            "4: complex elements", "5: character elements",
            "6: not referenced: its data lies beyond the file's end"]
        assert "unnamed_6" not in ds and "unnamed_3" in ds

    path = fixtures / "names.qel"
    with through_references(k7m.references(path)) as ds:
        skipped = ds.attrs["skipped_arrays"]
        expected = expected_of(path)
        assert "A/B: not referenced: its name holds / or \\" in skipped
        assert ".: not referenced: its name starts with ." in skipped
        expected = expected.drop_vars(["A/B", "."])
        expected.attrs["skipped_arrays"] = skipped
        assert_same(ds.load(), expected)
    locked = copied(samples / "tirpan.qel", tmp_path)
    patch(locked, 108, b"   3")  # the read lock key
    with through_references(k7m.references(locked)) as ds:
        # Its book-keeping cannot be read either: its arrays have no names.
        assert set(ds.variables) == set()
        skipped = ds.attrs["skipped_arrays"]
        assert "unnamed_118: not referenced: the file refuses reads" in skipped
        assert all(s.endswith(": not referenced: the file refuses reads") for s in skipped)


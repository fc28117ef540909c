"""The xarray backend `qel`: values as the package pulls them, lazy pulls,
one Dask chunk per load step, pickling, and many files on a LocalCluster."""

import glob
import os
import pickle
import shutil
import subprocess

import distributed
import numpy
import pytest
import xarray as xr

import k7m
from corpus_cases import CASES as CORPUS_CASES
from corpus_cases import case_file

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

SAMPLES = ["lantor.qel", "tirpan.qel", "dorven.qel", "tirpan_be.qel", "lantor_be8.qel",
           "dorven_v0.qel"]


def pulls(seen):
    """Arrays pulled so far in this test (non-empty ones leave a segment)."""
    return len(seen["segments"])


def assert_same_as_package(path):
    """Every variable's rows are, byte for byte, the arrays k7m pulls."""
    with xr.open_dataset(path) as ds, k7m.open(path) as f:
        layout = f.layout()
        assert sorted(ds.data_vars) == sorted(v.name for v in layout.variables)
        assert ds.attrs["skipped_arrays"] == layout.skipped
        assert ds.attrs["program"] == f.program
        for v in layout.variables:
            values = ds[v.name].values
            assert ds[v.name].dims == v.dims
            assert list(ds[v.name].attrs["qel_numbers"]) == list(v.qel_numbers)
            rows = values if len(v.dims) == 2 else values[numpy.newaxis]
            assert len(rows) == len(v.qel_numbers)
            for row, number in zip(rows, v.qel_numbers):
                expected = f.array(number)
                assert row.dtype == expected.dtype
                assert row.tobytes() == expected.tobytes(), (v.name, number)


@pytest.mark.parametrize("name", SAMPLES)
def test_samples_equal_package_arrays(samples, name):
    assert_same_as_package(samples / name)


def test_fixtures_equal_package_arrays(fixtures):
    paths = sorted(glob.glob(str(fixtures / "*.qel")))
    assert paths
    for path in paths:
        if path.endswith("clash.qel"):
            continue  # see test_names_that_would_clash_are_refused
        assert_same_as_package(path)


@pytest.mark.parametrize("case", CORPUS_CASES)
def test_corpus_equals_package_arrays(case, tmp_path):
    assert_same_as_package(case_file(case, tmp_path))


def test_engine_is_found_by_suffix_and_by_name(tirpan, samples):
    path = samples / "tirpan.qel"
    for ds in (xr.open_dataset(path), xr.open_dataset(str(path), engine="qel")):
        with ds:
            assert ds.TNPRES.dims == ("step", "TNPRES_index")
            assert list(ds.step.values) == list(range(len(tirpan.qelnums("TNPRES"))))
            assert ds.attrs["time_stamp"] == tirpan.timestamp
            assert ds.TNPRES.attrs["type_code"] in (1, 2, 3)
    from k7m.xarray_backend import QelBackendEntrypoint

    assert not QelBackendEntrypoint().guess_can_open("out.h5")


def test_opening_pulls_nothing_and_a_step_pulls_one_array(samples, nothing_left_behind):
    path = samples / "tirpan.qel"
    # Through a runner, every read is a segment of its own, which the test counts.
    with xr.open_dataset(path, isolate=True) as ds:
        steps = ds.sizes["step"]
        assert pulls(nothing_left_behind) == 0
        last = ds.TNPRES.isel(step=-1).values
        assert pulls(nothing_left_behind) == 1
        ds.TNPRES[1:3, 2:5].values
        assert pulls(nothing_left_behind) == 3
        with k7m.open(path, isolate=True) as f:
            assert last.tobytes() == f["TNPRES"][-1].tobytes()
        ds.TNPRES.max().values
        assert pulls(nothing_left_behind) == 4 + steps  # with the check's own pull


def check_requests(ds, f, name, cases, requests):
    """Each key of ``cases`` indexes variable ``name`` with one request, the
    one listed, and gives what the whole arrays give."""
    numbers = ds[name].attrs["qel_numbers"]
    whole = numpy.stack([f.array(n) for n in numbers])
    if ds[name].ndim == 1:
        whole = whole[0]
    for key, expected in cases(numbers):
        del requests[:]
        got = ds[name][key].values
        assert requests == [expected], key
        assert got.tobytes() == whole[key].tobytes(), key


@pytest.mark.parametrize("isolate", [False, True])
def test_a_selection_reads_only_what_it_selects(samples, fixtures, nothing_left_behind, isolate):
    """One request for the rows a selection picks, each row the span of
    elements its index covers, however the index is spelled."""
    requests = nothing_left_behind["range_requests"]
    path = samples / "tirpan.qel"
    with xr.open_dataset(path, isolate=isolate) as ds, k7m.open(path) as f:
        steps, count = ds.TNPRES.shape
        assert count == 6 and steps >= 3
        check_requests(ds, f, "TNPRES", lambda n: [
            ((-1, slice(None)), [(n[-1], 0, 6)]),
            ((slice(1, 3), slice(2, 5)), [(n[1], 2, 3), (n[2], 2, 3)]),
            ((0, slice(5, 0, -2)), [(n[0], 1, 5)]),
            ((slice(None, None, 2), 4), [(m, 4, 1) for m in n[::2]]),
            ((1, [4, 1, 3]), [(n[1], 1, 4)]),
            ((2, slice(5, 5)), [(n[2], 0, 0)]),
        ], requests)
        del requests[:]
        ds.TNPRES.isel(TNPRES_index=slice(0, 4)).max().values
        assert requests == [[(n, 0, 4) for n in ds.TNPRES.attrs["qel_numbers"]]]
    path = fixtures / "big.qel"
    with xr.open_dataset(path, isolate=isolate) as ds, k7m.open(path) as f:
        assert ds.BIG_0.size == 4_000_000
        # 80 doubles of four million: 640 bytes pulled, not 32 MB
        check_requests(ds, f, "BIG_0", lambda n: [
            (slice(1000, 1080), [(n[0], 1000, 80)]),
            (-1, [(n[0], 3_999_999, 1)]),
        ], requests)


def test_chunks_are_one_load_step(samples):
    with xr.open_dataset(samples / "tirpan.qel", chunks={}) as ds:
        steps, count = ds.TNPRES.shape
        assert ds.TNPRES.chunks == ((1,) * steps, (count,))
        lazy_max = ds.TNPRES.max(dim="TNPRES_index").values
    with k7m.open(samples / "tirpan.qel") as f:
        assert list(lazy_max) == [step.max() for step in f["TNPRES"]]


def test_dataset_pickles(samples):
    with xr.open_dataset(samples / "tirpan.qel") as ds:
        copy = pickle.loads(pickle.dumps(ds))
        with copy:
            xr.testing.assert_identical(copy.load(), ds.load())


def test_open_mfdataset_on_a_local_cluster(samples, tmp_path):
    paths = []
    for i in range(20):
        folder = tmp_path / f"run{i:02}"
        folder.mkdir()
        paths.append(shutil.copy(samples / "tirpan.qel", folder / "tirpan.qel"))
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with cluster, distributed.Client(cluster):
        with xr.open_mfdataset(paths, engine="qel", combine="nested", concat_dim="run",
                               parallel=True) as ds:
            peaks = ds.TNPRES.isel(step=-1).max(dim="TNPRES_index").compute()
    with k7m.open(paths[0]) as f:
        expected = f["TNPRES"][-1].max()
    assert peaks.shape == (20,)
    assert (peaks.values == expected).all()


def test_files_it_cannot_read_raise_the_package_errors(samples, fixtures, tmp_path):
    not_qel = tmp_path / "notes.qel"
    not_qel.write_bytes(b"not a result file\n" * 100)
    with pytest.raises(k7m.NotQelError):
        xr.open_dataset(not_qel)
    with pytest.raises(k7m.FileOpenError):
        xr.open_dataset(tmp_path / "missing.qel")
    with pytest.raises(k7m.FileOpenError):
        xr.open_dataset(tmp_path, engine="qel")  # a folder


def test_variables_of_every_shape(fixtures):
    """names.qel: alike steps share `step`, differing arrays split, complex and
    character arrays are listed as skipped, odd names stay as they are."""
    with xr.open_dataset(fixtures / "names.qel") as ds, k7m.open(fixtures / "names.qel") as f:
        layout = f.layout()
        assert ds.attrs["skipped_arrays"] == layout.skipped and layout.skipped
        for v in layout.variables:
            assert ds[v.name].dims == v.dims
            assert ds[v.name].attrs["array_name"] == v.array_name
        assert {"A/B", "%X", "."} <= {v.array_name for v in layout.variables}
        assert any(v.name != v.array_name for v in layout.variables)  # NAME_<i>


def qel_of_this_build():
    """qel, built beside the runner this package uses, or the one $QEL_PROGRAM
    names (an installed wheel holds no qel)."""
    from k7m import _locate

    runner, _ = _locate.runner_and_library()
    qel = os.environ.get("QEL_PROGRAM") or os.path.join(os.path.dirname(runner or ""), "qel")
    if not os.access(qel, os.X_OK):
        pytest.fail(f"no qel beside the runner {runner} and none named by QEL_PROGRAM: the build is incomplete")
    return qel


@pytest.mark.parametrize("name", ["tirpan.qel", "lantor_be8.qel", "dorven_v0.qel"])
def test_netcdf_export_holds_what_the_backend_shows(samples, fixtures, tmp_path, name):
    path = samples / name
    out = tmp_path / "out.nc"
    subprocess.run([qel_of_this_build(), "export", str(path), str(out), "--quiet"], check=True)
    with xr.open_dataset(path) as ds, xr.open_dataset(out, engine="h5netcdf") as nc:
        assert list(nc.data_vars) == list(ds.data_vars)  # sample names need no escaping
        assert dict(nc.sizes) == dict(ds.sizes)
        for key, value in ds.attrs.items():
            if key != "source_file":
                assert numpy.array_equal(numpy.atleast_1d(nc.attrs[key]),
                                         numpy.atleast_1d(value)), key
        for var in ds.data_vars:
            assert nc[var].dims == ds[var].dims
            assert nc[var].values.tobytes() == ds[var].values.tobytes(), var
            for key in ("qel_numbers", "type_code", "array_name"):
                assert numpy.array_equal(numpy.atleast_1d(nc[var].attrs[key]),
                                         numpy.atleast_1d(ds[var].attrs[key])), (var, key)
        assert ("step" in nc.coords) == ("step" in ds.coords)
        if "step" in ds.coords:
            xr.testing.assert_equal(nc.step, ds.step)


@pytest.mark.parametrize("indexers", [
    {"step": -1}, {"step": slice(None, None, -1)}, {"step": [2, 0], "TNPRES_index": [5, 1, 1]},
    {"step": 1, "TNPRES_index": slice(1, None, 2)}, {"step": slice(3, 3)}, {"TNPRES_index": -2},
])
def test_indexing_gives_what_the_loaded_array_gives(samples, indexers):
    with xr.open_dataset(samples / "tirpan.qel") as ds:
        loaded = ds.TNPRES.load().copy()
    with xr.open_dataset(samples / "tirpan.qel", drop_variables=["RD"]) as ds:
        assert "RD" not in ds and "TNPRES" in ds
        lazy = ds.TNPRES.isel(indexers).values
    assert lazy.tobytes() == loaded.isel(indexers).values.tobytes()
    assert lazy.shape == loaded.isel(indexers).shape


def test_names_that_would_clash_are_escaped(fixtures):
    """X's differing steps are X_0 and X_1, beside an array named X_0 (X_0_);
    Y_index beside Y's dimension, and step beside the coordinate, likewise."""
    with xr.open_dataset(fixtures / "clash.qel") as ds:
        names = {name: v.attrs["array_name"] for name, v in ds.data_vars.items()}
        assert {n: names[n] for n in ["X_0", "X_1", "X_0_", "Y", "Y_index_", "step_"]} == {
            "X_0": "X", "X_1": "X", "X_0_": "X_0", "Y": "Y", "Y_index_": "Y_index",
            "step_": "step"}
        assert ds["step_"].values.tolist() == [9] and ds["Y"].dims == ("step", "Y_index")
        assert ds["Y"].values[:, 0].tolist() == [10.0 * (s + 1) for s in range(ds.sizes["step"])]


def test_arrays_no_name_lists_are_variables(samples):
    with k7m.open(samples / "tirpan.qel") as f:
        layout = f.layout()
    unnamed = [v for v in layout.variables if v.array_name == ""]
    assert unnamed and all(v.name == f"unnamed_{v.qel_numbers[0]}" for v in unnamed)
    with xr.open_dataset(samples / "tirpan.qel") as ds:
        for v in unnamed:
            assert ds[v.name].attrs["qel_numbers"].tolist() == list(v.qel_numbers)


def test_whole_dataset_to_dataframe_says_what_to_select(samples):
    with xr.open_dataset(samples / "tirpan.qel") as ds:
        with pytest.raises(ValueError, match=r"select the variables of one set, for example"):
            ds.to_dataframe()
        # Variables that share their dimensions join: one of them, or a selection.
        table = ds[["TNPRES"]].to_dataframe()
        assert list(table.columns) == ["TNPRES"]
        assert len(table) == ds.sizes["step"] * ds.sizes["TNPRES_index"]
        assert ds.isel(step=-1)[["TNPRES"]].to_dataframe()["TNPRES"].tolist() == \
            ds.TNPRES.isel(step=-1).values.tolist()

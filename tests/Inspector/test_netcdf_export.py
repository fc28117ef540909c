"""export --layout netcdf: a netCDF-4 file that ncdump and xarray (h5netcdf)
open as it stands, with every row equal to what `qel dump --format npy`
gives, deflate levels, and array names netCDF cannot take as they are."""

import re
import subprocess

import h5py
import netCDF4
import numpy
import pytest
import xarray as xr

FILES = ["tirpan.qel", "tirpan_be.qel", "lantor_be8.qel", "dorven_v0.qel", "names.qel",
         "texts.qel"]


def ncdump_header(path):
    done = subprocess.run(["ncdump", "-h", str(path)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def assert_rows_equal_dumps(qel, source, nc_path, tmp_path):
    """Every row of every variable is the array `qel dump` gives for its QEL number."""
    with xr.open_dataset(nc_path, engine="h5netcdf") as ds:
        for name, var in ds.data_vars.items():
            numbers = list(numpy.atleast_1d(var.attrs["qel_numbers"]))
            rows = var.values if var.ndim == 2 else var.values[numpy.newaxis]
            assert len(rows) == len(numbers), name
            for row, number in zip(rows, numbers):
                dumped = qel.npy(source, number, tmp_path / "row.npy")
                assert row.dtype == dumped.dtype, name
                assert row.tobytes() == dumped.tobytes(), (name, number)


@pytest.mark.parametrize("file_name", FILES)
def test_rows_equal_dump(qel, samples, tmp_path, file_name):
    out = tmp_path / "out.nc"
    qel.run("export", samples / file_name, out, "--quiet")  # netcdf by the suffix
    assert "variables:" in ncdump_header(out)
    assert_rows_equal_dumps(qel, samples / file_name, out, tmp_path)


def test_corpus_case_exports(qel, corpus_case, tmp_path):
    path, expected = corpus_case
    out = tmp_path / "out.nc"
    if expected["timestamp"] == "":  # no QEL file: nothing to export
        assert qel.run("export", path, out, check=False).returncode == 1
        return
    qel.run("export", path, out, "--layout", "netcdf", "--quiet")
    ncdump_header(out)
    assert_rows_equal_dumps(qel, path, out, tmp_path)


def test_ncdump_and_xarray_see_labelled_variables(qel, samples, tmp_path):
    out = tmp_path / "tirpan.nc"
    qel.run("export", samples / "tirpan.qel", out)
    header = ncdump_header(out)
    assert "TNPRES(step, TNPRES_index)" in header
    assert "int64 step(step)" in header
    info = qel.json("info", samples / "tirpan.qel", "--json")
    with xr.open_dataset(out, engine="h5netcdf") as ds:
        assert ds.TNPRES.dims == ("step", "TNPRES_index")
        assert list(ds.step.values) == list(range(ds.sizes["step"]))
        assert ds.attrs["program"] == info["program"]
        assert list(ds.attrs["header"]) == info["header"]
        assert ds.TNPRES.attrs["array_name"] == "TNPRES"


@pytest.mark.parametrize("level", [0, 1, 9])
def test_deflate_levels(qel, samples, tmp_path, level):
    out = tmp_path / f"d{level}.nc"
    qel.run("export", samples / "tirpan.qel", out, "--deflate", level, "--quiet")
    with h5py.File(out, "r") as h5:
        data = h5["TNPRES"]
        assert data.chunks == (1, data.shape[1])
        assert data.compression == ("gzip" if level else None)
        assert data.compression_opts == (level if level else None)
    assert_rows_equal_dumps(qel, samples / "tirpan.qel", out, tmp_path)


def test_names_that_need_escaping(qel, samples, tmp_path):
    out = tmp_path / "names.nc"
    qel.run("export", samples / "names.qel", out, "--quiet")
    header = ncdump_header(out)
    with xr.open_dataset(out, engine="h5netcdf") as ds:
        by_array = {v.attrs["array_name"]: name for name, v in ds.data_vars.items()}
    for odd in ["A/B", "%X", ".", "unnamed"]:
        assert odd in by_array
    assert by_array["A/B"] == "A%2FB"
    assert by_array["%X"] == "_%25X"
    assert by_array["."] == "_%2E"
    assert by_array["unnamed"] == "unnamed__0"  # its arrays differ: one variable each
    assert "A%2FB" in header


def test_layout_choice(qel, samples, tmp_path):
    groups = tmp_path / "groups.nc"
    qel.run("export", samples / "tirpan.qel", groups, "--layout", "groups", "--quiet")
    with h5py.File(groups, "r") as h5:
        assert "0" in h5["TNPRES"]
    failed = qel.run("export", samples / "tirpan.qel", tmp_path / "x.h5", "--deflate", 4,
                     check=False)
    assert failed.returncode == 1
    assert b"--deflate" in failed.stderr
    assert not (tmp_path / "x.h5").exists()


def test_arrays_option_narrows_the_variables(qel, samples, tmp_path):
    out = tmp_path / "two.nc"
    qel.run("export", samples / "tirpan.qel", out, "--arrays", "TNPRES", "MSTRU", "--quiet")
    with xr.open_dataset(out, engine="h5netcdf") as ds:
        assert sorted(ds.data_vars) == ["MSTRU", "TNPRES"]
        assert list(ds.coords) == ["step"]
    failed = qel.run("export", samples / "tirpan.qel", tmp_path / "none.nc", "--arrays", "NOSUCH",
                     check=False)
    assert failed.returncode == 1 and b"NOSUCH" in failed.stderr
    assert not (tmp_path / "none.nc").exists()


@pytest.mark.parametrize("file_name", [*FILES, "clash.qel"])
def test_every_array_is_a_variable(qel, samples, tmp_path, file_name):
    """Named or not, whatever its name: each array delivered is a variable,
    each other array is listed in skipped_arrays with its reason."""
    out = tmp_path / "out.nc"
    qel.run("export", samples / file_name, out, "--quiet")
    ncdump_header(out)
    listed = qel.json("ls", samples / file_name, "--long", "--json")["arrays"]
    delivered = {e["qel_number"] for e in listed if e["type"] in (1, 2, 3)}
    with xr.open_dataset(out, engine="h5netcdf") as ds:
        found = [int(n) for v in ds.data_vars.values()
                 for n in numpy.atleast_1d(v.attrs["qel_numbers"])]
        unnamed = {name: v for name, v in ds.data_vars.items() if v.attrs["array_name"] == ""}
        skipped = list(numpy.atleast_1d(ds.attrs["skipped_arrays"]))
    assert delivered <= set(found)
    assert {f"unnamed_{e['qel_number']}" for e in listed if e["name"] is None and
            e["qel_number"] in delivered} == set(unnamed)
    assert all(re.fullmatch(r".+: (complex|character) elements|.+: not on the file", s)
               for s in skipped), skipped


def test_names_that_would_clash_are_escaped(qel, samples, tmp_path):
    out = tmp_path / "clash.nc"
    qel.run("export", samples / "clash.qel", out, "--quiet")
    with netCDF4.Dataset(out) as nc:
        dims = {name: v.dimensions for name, v in nc.variables.items()}
        names = {name: v.getncattr("array_name") for name, v in nc.variables.items()
                 if name != "step"}
    assert {n: names[n] for n in ["X_0", "X_1", "X_0_", "Y", "Y_index_", "step_"]} == {
        "X_0": "X", "X_1": "X", "X_0_": "X_0", "Y": "Y", "Y_index_": "Y_index", "step_": "step"}
    assert dims["Y"] == ("step", "Y_index") and dims["Y_index_"] == ("Y_index__index",)
    assert dims["step_"] == ("step__index",) and dims["step"] == ("step",)

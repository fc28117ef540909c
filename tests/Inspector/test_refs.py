"""qel refs: the reference set on standard output or in --output, read back
by zarr and fsspec as `qel dump` reads the arrays; what it leaves out told on
standard error; the requests it refuses (files that differ, a runner, an
output that is one of its files) one line and status 1, nothing written."""
import json
import shutil

import pytest
import xarray as xr


def test_the_set_reads_as_dump_reads(qel, samples, tmp_path):
    for name in ("tirpan.qel", "tirpan_be.qel"):
        path = samples / name
        out = tmp_path / f"{name}.json"
        done = qel.run("refs", path, "--output", out)
        assert done.stdout == b"" and done.stderr == b""
        assert json.loads(out.read_text()) == json.loads(qel.run("refs", path).stdout)
        with xr.open_dataset("reference://", engine="zarr", backend_kwargs={
                "storage_options": {"fo": str(out)}, "consolidated": False}) as ds:
            for step in range(3):
                dumped = qel.npy(path, f"TNPRES[{step}]", tmp_path / "step.npy")
                assert ds.TNPRES[step].values.astype("=f8").tobytes() == dumped.tobytes()


def test_what_is_left_out_is_told(qel, samples):
    done = qel.run("refs", samples / "values.qel")
    assert done.stderr.decode() == ("qel: 2 not in the references (listed in skipped_arrays):\n"
                                    "  4: complex elements\n  5: character elements\n")
    attributes = json.loads(json.loads(done.stdout)["refs"][".zattrs"])
    assert attributes["skipped_arrays"] == ["4: complex elements", "5: character elements"]


def test_runs_combine_under_a_base_url(qel, samples, tmp_path):
    paths = [shutil.copy(samples / "dorven.qel", tmp_path / f"run{i}.qel") for i in range(3)]
    refs = json.loads(qel.run("refs", *paths, "--target-url", "https://data.example/runs/").stdout)
    assert refs["templates"] == {f"f{i}": f"https://data.example/runs/run{i}.qel" for i in range(3)}
    dims = json.loads(refs["refs"]["DYNRES/.zattrs"])["_ARRAY_DIMENSIONS"]
    assert dims[0] == "run"
    assert refs["refs"]["DYNRES/2.0"][0] == "{{f2}}"


@pytest.mark.parametrize("arguments, message", [
    (["{tirpan}", "{tirpan_be}"], "{tirpan_be} cannot be combined with {tirpan}: its data is big-endian"),
    (["{tirpan}", "--isolate"], "references are made in-process"),
    (["{tirpan}", "{tirpan_be}", "--target-url", "http://h/one.qel"], "names one file, not 2"),
    (["{tirpan}", "{tirpan_be}", "--output", "{tirpan_be}"], "{tirpan_be} is one of the files read"),
])
def test_refused_requests_write_nothing(qel, samples, tmp_path, arguments, message):
    names = {"tirpan": shutil.copy(samples / "tirpan.qel", tmp_path),
             "tirpan_be": shutil.copy(samples / "tirpan_be.qel", tmp_path)}
    before = (tmp_path / "tirpan_be.qel").read_bytes()
    done = qel.run("refs", *[a.format(**names) for a in arguments], check=False)
    assert done.returncode == 1
    assert done.stdout == b""
    said = done.stderr.decode()
    assert said.startswith("qel: ") and said.count("\n") == 1
    assert message.format(**names) in said
    assert (tmp_path / "tirpan_be.qel").read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["tirpan.qel", "tirpan_be.qel"]

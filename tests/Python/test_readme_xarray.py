"""The README's xarray examples, pasted as a newcomer would: one file opened,
its last load step plotted, a DataFrame; and open_mfdataset over sample runs."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

README = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"


def examples():
    """The Python blocks of the Python guide's section on labelled data."""
    text = README.read_text()
    section = text[text.index("## Labelled data"):]
    section = section[: section.index("\n## ")]
    return re.findall(r"```python\n(.*?)```", section, re.S)


def run_example(code, folder):
    (folder / "example.py").write_text(code)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([sys.executable, "example.py"], cwd=folder, env=env,
                          capture_output=True, text=True, timeout=300)


def test_single_file_example(samples, tmp_path):
    one_file, _ = examples()
    (tmp_path / "build" / "samples").mkdir(parents=True)
    shutil.copy(samples / "tirpan.qel", tmp_path / "build" / "samples")
    done = run_example(one_file, tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "tnpres_last.png").read_bytes().startswith(b"\x89PNG")
    assert (tmp_path / "tirpan.nc").stat().st_size > 0
    assert "TNPRES_index" in done.stdout


def test_many_runs_example(samples, tmp_path):
    _, many_runs = examples()
    for i in range(3):
        (tmp_path / "runs" / f"{i:02}").mkdir(parents=True)
        shutil.copy(samples / "tirpan.qel", tmp_path / "runs" / f"{i:02}")
    done = run_example(many_runs, tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "3 runs, highest TNPRES of the last load step: 305.0"

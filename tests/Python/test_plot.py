"""python3 -m k7m plot: a PNG without a display, and a figure holding the
values asked for (one step against its index, or one value per step)."""

import os
import subprocess
import sys

import numpy
import pytest

import k7m
from k7m import plot

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def run_plot(*args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                              "MPLBACKEND")}
    return subprocess.run([sys.executable, "-m", "k7m", "plot", *map(str, args)], env=env,
                          capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("options", [[], ["--step", "0"], ["--reduce", "absmax"]])
def test_writes_a_png_without_a_display(samples, tmp_path, options):
    out = tmp_path / "look.png"
    done = run_plot(samples / "tirpan.qel", "TNPRES", *options, "-o", out)
    assert done.returncode == 0, done.stderr
    assert out.read_bytes().startswith(PNG_MAGIC)


def test_figure_holds_one_step_or_one_value_per_step(samples):
    path = samples / "tirpan.qel"
    with k7m.open(path) as f:
        steps = [s.copy() for s in f["TNPRES"]]
        program = f.program
    for step in (0, -1):
        ax = plot.figure(path, "TNPRES", step=step).axes[0]
        xy = ax.lines[0].get_xydata()
        assert xy[:, 0].tolist() == list(range(steps[step].size))
        assert xy[:, 1].tolist() == steps[step].tolist()
        assert "tirpan.qel" in ax.get_title() and program in ax.get_title()
        assert "TNPRES" in ax.get_title() and ax.get_xlabel() and ax.get_ylabel()
    for how, reduce in [("max", numpy.max), ("mean", numpy.mean)]:
        ax = plot.figure(path, "TNPRES", reduce=how).axes[0]
        xy = ax.lines[0].get_xydata()
        assert xy[:, 0].tolist() == list(range(len(steps)))
        assert xy[:, 1].tolist() == [float(reduce(s)) for s in steps]
        assert ax.get_xlabel() == "load step"
        ax.figure.canvas.draw()
        ticks = [t for t in ax.get_xticks() if ax.get_xlim()[0] <= t <= ax.get_xlim()[1]]
        assert ticks and all(float(t).is_integer() for t in ticks), ticks


@pytest.mark.parametrize("args, status", [
    (["NOSUCH", "-o", "x.png"], 1),
    (["TNPRES", "--step", "99", "-o", "x.png"], 1),
    (["TNPRES", "--reduce", "median", "-o", "x.png"], 2),
    (["TNPRES", "--step", "0", "--reduce", "max", "-o", "x.png"], 2),
])
def test_bad_requests_fail_without_output(samples, tmp_path, args, status):
    done = run_plot(samples / "tirpan.qel", *args[:-1], tmp_path / args[-1])
    assert done.returncode == status, done.stderr
    assert not (tmp_path / "x.png").exists()

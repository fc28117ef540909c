"""The package as Python users meet it: the names it shares with C++ (and
the older ones), its views in a console and a notebook, the viewer in a
notebook, what a missing optional package says, and an installed wheel's
own runner."""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import textwrap
import tomllib
import urllib.error
import urllib.request

import pytest

import k7m
from k7m import _optional, _repr

PYPROJECT = pathlib.Path(__file__).resolve().parents[2] / "pyproject.toml"

ALIASES = [
    ("time_stamp", "timestamp"),
    ("highest_qel_number", "maxarrs"),
    ("geometry_names", "geometries"),
    ("result_names", "results"),
]


def test_names_shared_with_cpp_and_the_older_aliases(tirpan):
    for name, alias in ALIASES:
        assert getattr(tirpan, name) == getattr(tirpan, alias), name
    assert tirpan.geometry_names and tirpan.result_names and tirpan.highest_qel_number > 0
    assert tirpan.qel_numbers("TNPRES") == tirpan.qelnums("TNPRES") != []


def test_text_view_fits_one_screen_and_reads_no_array(tirpan, nothing_left_behind):
    text = repr(tirpan)
    lines = text.split("\n")
    assert lines[0] == f"<k7m.File {tirpan.path!r}>"
    assert tirpan.program in lines[1] and tirpan.time_stamp in lines[1]
    assert len(lines) <= _repr.TEXT_ROWS + 3
    first = next(iter(tirpan))
    assert lines[2].split()[:3] == [first, str(len(tirpan[first])), "step" + "s" * (len(tirpan[first]) != 1)]
    names = len(set(tirpan.array_names))
    assert lines[-1] == f"  ({_repr.TEXT_ROWS} of {len(tirpan)} names with arrays shown; {names} names in the file)"
    assert nothing_left_behind["segments"] == []
    tirpan.close()
    assert repr(tirpan) == f"<k7m.File {tirpan.path!r} (closed)>"


def test_html_view_lists_the_mapping_escaped(samples, tmp_path, nothing_left_behind):
    path = tmp_path / "a<b>&.qel"
    shutil.copy(samples / "tirpan.qel", path)
    with k7m.open(path) as f:
        page = f._repr_html_()
        assert "a&lt;b&gt;&amp;.qel" in page and "<b>" not in page
        rows = page.split("<tbody>")[1].split("</tbody>")[0].split("</tr>")[:-1]
        assert [r.split("<code>")[1].split("</code>")[0] for r in rows] == list(f)
        tnpres = next(r for r in rows if "<code>TNPRES</code>" in r)
        info = f.info(f.qel_numbers("TNPRES")[0])
        cells = f"<td class='n'>{len(f['TNPRES'])}</td><td>{info.dtype.name}</td><td class='n'>{info.count}</td>"
        assert cells in tnpres
    assert nothing_left_behind["segments"] == []


@pytest.mark.parametrize("isolate", [False, True])
@pytest.mark.parametrize("examined", [400, 40])
def test_views_bound_their_requests_for_qel_numbers(samples, monkeypatch, isolate, examined):
    # A file of at most EXAMINED names: every name's numbers in one request;
    # of more: those of the first EXAMINED names, one request each.
    with k7m.open(samples / "tirpan.qel", isolate=isolate) as f:
        asked = []
        for method in ("qel_numbers", "all_qel_numbers"):
            real = getattr(type(f._file), method)
            monkeypatch.setattr(type(f._file), method,
                                lambda self, *a, m=method, r=real: asked.append(m) or r(self, *a))
        monkeypatch.setattr(_repr, "EXAMINED", examined)
        monkeypatch.setattr(_repr, "HTML_ROWS", 3)
        page = f._repr_html_()
        assert page.count("<tr><td><code>") == 3
        names = len(set(f.array_names))
        few = examined >= names
        assert asked == ["all_qel_numbers"] if few else set(asked) == {"qel_numbers"}
        asked.clear()
        monkeypatch.setattr(_repr, "HTML_ROWS", 1000)
        page = f._repr_html_()
        if few:
            assert asked == []  # the answers were kept
            assert f"names with arrays shown; {names} names in the file" in page
        else:
            assert asked == ["qel_numbers"] * examined
            assert f"; {examined} of {names} names looked at" in page


def test_views_of_a_file_whose_runner_died_say_so(samples):
    with k7m.open(samples / "tirpan.qel", reuse=False, isolate=True) as f:
        os.kill(f.runner_pid, signal.SIGKILL)
        assert "the runner failed" in repr(f) and "the runner failed" in f._repr_html_()


def test_extras_are_those_of_pyproject():
    extras = tomllib.loads(PYPROJECT.read_text())["project"]["optional-dependencies"]
    named = {requirement.split(">")[0].split("[")[0] for packages in extras.values() for requirement in packages}
    assert named == set(_optional.EXTRAS)
    for package, (extra, _) in _optional.EXTRAS.items():
        assert any(r.startswith(package) for r in extras[extra]), package


def run_without(module, code):
    """Runs ``code`` with ``module`` made impossible to import."""
    blocked = f"import sys; sys.modules[{module!r}] = None\n" + textwrap.dedent(code)
    return subprocess.run([sys.executable, "-c", blocked], capture_output=True, text=True, timeout=120)


COMMAND = "import runpy, sys; sys.argv = {argv!r}; runpy.run_module('k7m', run_name='__main__')"
CALL = """
    import k7m
    try:
        {call}
    except ModuleNotFoundError as e:
        print(e)
"""


@pytest.mark.parametrize(
    "module, extra, code",
    [
        ("tornado", "viewer", COMMAND.format(argv=["k7m", "view", "{qel}", "--no-browser"])),
        ("matplotlib", "plot", COMMAND.format(argv=["k7m", "plot", "{qel}", "TNPRES", "-o", "{png}"])),
        ("tornado", "viewer", CALL.format(call="k7m.view({qel!r})")),
        ("dask", "dask", CALL.format(call="k7m.map_files([{qel!r}], len)")),
    ],
)
def test_a_missing_optional_package_is_one_line_naming_the_extra(samples, tmp_path, module, extra, code):
    done = run_without(module, code.format(qel=str(samples / "tirpan.qel"), png=str(tmp_path / "x.png")))
    said = (done.stderr + done.stdout).strip()
    assert "Traceback" not in said and len(said.split("\n")) == 1, said
    assert f"needs the package {module}: pip install 'k7m[{extra}]'" in said
    assert done.returncode == (1 if code.startswith("import runpy") else 0)
    assert not (tmp_path / "x.png").exists()


def test_view_embeds_the_viewer_in_a_notebook(tirpan):
    from k7m.viewer import server

    if not server.front_end_built():
        with pytest.raises(k7m.Error, match="front end"):
            k7m.view(tirpan)
        pytest.skip("the viewer's front end was not built (node or npm missing)")
    frame = k7m.view(tirpan, height=420)
    try:
        assert f'<iframe src="{frame.url}"' in frame._repr_html_() and 'height="420"' in frame._repr_html_()
        with urllib.request.urlopen(frame.url, timeout=60) as page:
            assert page.status == 200 and page.headers["Content-Type"].startswith("text/html")
            # the notebook's own page frames it
            assert "frame-ancestors" not in page.headers["Content-Security-Policy"]
        with urllib.request.urlopen(frame.url + "api/files", timeout=60) as files:
            assert json.load(files) == ["tirpan.qel"]
        assert "(serving)" in repr(frame)
    finally:
        frame.stop()
    assert "(stopped)" in repr(frame)
    with pytest.raises(urllib.error.URLError):
        urllib.request.urlopen(frame.url, timeout=10)
    frame.stop()


BUNDLED = pathlib.Path(k7m.__file__).parent / "_runtime"


@pytest.mark.skipif(not BUNDLED.is_dir(), reason="not an installed wheel: no bundled runner")
def test_installed_wheel_finds_its_bundled_runner_with_path_emptied(samples):
    script = textwrap.dedent("""
        import sys, k7m
        from k7m import _locate
        print(_locate.runner_and_library()[0])
        with k7m.open(sys.argv[1], isolate=True) as f:  # the runner, to see which one starts
            print(f.program, open(f"/proc/{f.runner_pid}/cmdline", "rb").read().split(b"\\0")[0].decode())
        with k7m.open(sys.argv[1], isolate=False) as f:  # in-process, with the bundled library
            print(f.program, f.isolated)
    """)
    env = {k: v for k, v in os.environ.items() if k not in ("PATH", k7m._k7m.RUNNER_VARIABLE)}
    env["PATH"] = ""
    done = subprocess.run([sys.executable, "-c", script, str(samples / "tirpan.qel")], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    runner = str(BUNDLED / "k7m_runner")
    assert done.stdout.split("\n")[:3] == [runner, f"MERVIK/TIRPAN {runner}", "MERVIK/TIRPAN False"]
    env[k7m._k7m.RUNNER_VARIABLE] = "/nonexistent/k7m_runner"
    done = subprocess.run([sys.executable, "-c", script, str(samples / "tirpan.qel")], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode != 0 and "/nonexistent/k7m_runner" in done.stderr

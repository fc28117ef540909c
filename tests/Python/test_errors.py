"""Failures raise the package's own exceptions, or KeyError and IndexError for
arrays a file does not hold; none of them hangs or leaves a runner behind."""

import errno
import os
import signal
import time

import pytest

import k7m
from k7m import _locate

HERE = os.path.dirname(os.path.abspath(__file__))
REAL_RUNNER, REAL_LIBRARY = _locate.runner_and_library()


@pytest.fixture
def junk(tmp_path):
    """Files that exist but are no QEL result files."""
    files = {
        "empty": b"",
        "text": b"x" * 4096,
    }
    for name, content in files.items():
        (tmp_path / name).write_bytes(content)
    return tmp_path


@pytest.mark.parametrize(
    "make_path,error,errno_value",
    [
        (lambda d: d / "missing.qel", k7m.FileOpenError, errno.ENOENT),
        (lambda d: d, k7m.FileOpenError, errno.EISDIR),
        (lambda d: str(d / "a") + "\nEXIT", k7m.FileOpenError, None),
        (lambda d: d / ("x" * 300), k7m.FileOpenError, errno.ENAMETOOLONG),
        (lambda d: d / "empty", k7m.NotQelError, None),
        (lambda d: d / "text", k7m.NotQelError, None),
    ],
)
def test_file_that_cannot_be_opened(junk, make_path, error, errno_value, capfd):
    with pytest.raises(error) as caught:
        k7m.open(make_path(junk), timeout=5)
    assert isinstance(caught.value, OSError)
    assert caught.value.errno == errno_value
    if error is k7m.NotQelError:
        assert caught.value.library_lines, "the library's reason is kept"
    assert capfd.readouterr().out == "", "library lines must not reach the user's output"


def test_truncated_file_is_not_qel(samples, tmp_path):
    cut = tmp_path / "cut.qel"
    cut.write_bytes((samples / "tirpan.qel").read_bytes()[:700])
    with pytest.raises(k7m.NotQelError):
        k7m.open(cut, timeout=5)


@pytest.mark.parametrize(
    "runner,library,words",
    [
        ("/nonexistent/k7m_runner", None, "cannot start"),
        ("/etc/hostname", None, "cannot start"),
        (REAL_RUNNER, "/etc/hostname", "status 1"),
    ],
)
def test_runner_that_cannot_start_or_serve(samples, runner, library, words):
    with pytest.raises(k7m.RunnerError, match=words):
        k7m.open(samples / "tirpan.qel", runner=runner, library=library, timeout=5)


@pytest.mark.parametrize(
    "fault,error,words,during",
    [
        ("segment-name", k7m.ProtocolError, "not a segment name", "pull"),
        ("handle", k7m.ProtocolError, "does not fit", "pull"),
        ("count", k7m.ProtocolError, "does not fit", "pull"),
        ("maxarrs", k7m.ProtocolError, "where a number belongs", "open"),
        ("die-on-pull", k7m.RunnerError, "status 3", "pull"),
        ("late-pull", k7m.RunnerError, "in time", "pull"),
        ("open-segment", k7m.ProtocolError, "refusing segment .*: others may write", "pull"),
        ("foreign-segment", k7m.ProtocolError, "refusing segment .*: it belongs to user", "pull"),
    ],
)
def test_runner_faults(samples, tmp_path, monkeypatch, fault, error, words, during):
    if fault == "foreign-segment" and os.geteuid() != 0:
        pytest.skip("giving a segment to the account nobody needs root")
    log = tmp_path / "segments"
    monkeypatch.setenv("QEL_FAULT", fault)
    monkeypatch.setenv("QEL_FAULT_LOG", str(log))
    monkeypatch.setenv("QEL_REAL_RUNNER", REAL_RUNNER)
    runner = os.path.join(HERE, "fault_runner.py")
    opening = lambda: k7m.open(samples / "tirpan.qel", runner=runner, library=REAL_LIBRARY, timeout=2)
    if during == "open":
        with pytest.raises(error, match=words):
            opening()
        return
    with opening() as f:
        first, second = f.qelnums("TNPRES")[:2]
        with pytest.raises(error, match=words):
            f.array(first)
        # The conversation is over: no later reply is trusted.
        with pytest.raises(error, match=words):
            f.array(second)
    # A segment the package refused, or whose reply came too late, is removed all the same.
    reported = log.read_text().split() if log.exists() else []
    refused = ("handle", "count", "segment-name", "late-pull", "open-segment", "foreign-segment")
    assert len(reported) == (fault in refused)
    assert [s for s in reported if os.path.exists("/dev/shm/" + s)] == []


def test_stopped_runner_times_out_and_is_ended(samples):
    f = k7m.open(samples / "tirpan.qel", timeout=2, isolate=True)
    first, second = f.qelnums("TNPRES")[:2]
    os.kill(f.runner_pid, signal.SIGSTOP)
    start = time.monotonic()
    with pytest.raises(k7m.RunnerError, match="in time"):
        f.array(first)
    assert time.monotonic() - start < 10
    # The file is done with that runner: running again, it is not asked, and
    # every later call fails as the first did.
    os.kill(f.runner_pid, signal.SIGCONT)
    with pytest.raises(k7m.RunnerError, match="in time"):
        f.array(second)
    f.close()
    assert f.closed


def test_stopped_runner_is_killed_by_close(samples):
    f = k7m.open(samples / "tirpan.qel", timeout=2, isolate=True)
    os.kill(f.runner_pid, signal.SIGSTOP)
    start = time.monotonic()
    f.close()  # EXIT is not read: the runner is killed
    assert f.closed and time.monotonic() - start < 15


def test_forked_child_leaves_the_parents_runner_alone(samples):
    tirpan = k7m.open(samples / "tirpan.qel", isolate=True)
    number = tirpan.qelnums("TNPRES")[0]
    expected = tirpan.array(number).copy()
    child = os.fork()
    if child == 0:  # pragma: no cover - the child reports through its exit status
        status = 1
        try:
            tirpan.array(number)
        except k7m.RunnerError:
            status = 0
        finally:
            tirpan.close()
            os._exit(status)
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0, "the child must not use the parent's runner"
    assert (tirpan.array(number) == expected).all()
    tirpan.close()


def test_forked_child_reads_a_file_read_in_process(samples):
    with k7m.open(samples / "tirpan.qel", isolate=False) as parent:
        number = parent.qelnums("TNPRES")[0]
        expected = parent.array(number).copy()
        child = os.fork()
        if child == 0:  # pragma: no cover - the child reports through its exit status
            status = 1
            try:
                # The parent's file, and a new one, whose texts need the library.
                with k7m.open(samples / "lantor.qel", isolate=False) as other:
                    ok = other.program == "LANTOR" and (parent.array(number) == expected).all()
                status = 0 if ok else 1
            finally:
                os._exit(status)
        _, status = os.waitpid(child, 0)
        assert os.waitstatus_to_exitcode(status) == 0
        assert parent.program == "MERVIK/TIRPAN"


@pytest.mark.parametrize("number", [0, -1, 10_000, 2**31 - 1, 2**31, -(2**31) - 1, 10**30])
def test_number_without_array_is_key_error(tirpan, number):
    with pytest.raises(KeyError):
        tirpan.array(number)
    with pytest.raises(KeyError):
        tirpan.info(number)


@pytest.mark.parametrize(
    "name", ["NOSUCH", "", "TNPRES\nEXIT", "TNPRES  X", "TNPRES\0", "TOOLONGNAME", "tnpres"]
)
def test_unknown_name_is_key_error(tirpan, name):
    with pytest.raises(KeyError):
        tirpan.qelnums(name)
    with pytest.raises(KeyError):
        tirpan[name]
    assert name not in tirpan


@pytest.mark.parametrize("index", [3, -4, 2**40])
def test_step_outside_the_list_is_index_error(tirpan, index):
    assert len(tirpan["TNPRES"]) == 3
    with pytest.raises(IndexError):
        tirpan["TNPRES"][index]


def test_name_without_data_is_listed_but_not_mapped(tirpan):
    assert "MSCRA" in tirpan.array_names and tirpan.qel_numbers("MSCRA") == []
    assert "MSCRA" not in tirpan and "MSCRA" not in list(tirpan)
    with pytest.raises(KeyError, match="MSCRA"):
        tirpan["MSCRA"]


@pytest.mark.parametrize("call", [lambda f: f.array("118"), lambda f: f.array(1.5), lambda f: f[118]])
def test_wrong_argument_type_is_type_error(tirpan, call):
    with pytest.raises(TypeError):
        call(tirpan)


@pytest.mark.parametrize(
    "use",
    [
        lambda f: f.program,
        lambda f: f.maxarrs,
        lambda f: f.array_names,
        lambda f: f.qelnums("TNPRES"),
        lambda f: f.array(118),
        lambda f: f.info(118),
        lambda f: f["TNPRES"],
        lambda f: f.library_lines,
    ],
)
def test_closed_file_refuses_every_request(samples, use):
    f = k7m.open(samples / "tirpan.qel")
    f.program, f.array_names  # read while open: a closed file must not answer from memory
    f.close()
    f.close()
    with pytest.raises(k7m.ClosedFileError):
        use(f)


def test_a_truncated_file_tells_its_damage(samples, tmp_path):
    cut = tmp_path / "cut.qel"
    cut.write_bytes((samples / "tirpan.qel").read_bytes()[:20000])
    with k7m.open(cut) as f:
        damage = f.damage
        assert isinstance(damage, k7m.Damage) and any(damage)
        assert damage.beyond_end == sorted(damage.beyond_end)
        assert all(n > 0 for n in damage.beyond_end)
        assert any("Cannot read from file" in r for r in damage.refused_reads)
    with k7m.open(samples / "tirpan.qel") as f:
        assert f.damage == k7m.Damage([], [])

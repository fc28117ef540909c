"""qel at the edge of its client: a disk that fills up, outputs that must not
be replaced, standard output that cannot be written, interrupts during long
waits and long writes, what a dead runner said, and texts that are not ASCII."""
import json
import os
import resource
import shutil
import signal
import stat
import subprocess
import time

import h5py
import pytest


def run_limited(qel, args, file_size):
    """qel with the file-size limit `file_size` (bytes): writes past it fail
    as on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
    return subprocess.run([qel.program, *map(str, args)], capture_output=True, timeout=240,
                          preexec_fn=limit)


def one_line_failure(done, *words):
    message = done.stderr.decode(errors="replace")
    assert done.returncode == 1, message
    assert len(message.splitlines()) == 1 and message.startswith("qel: "), message
    for word in words:
        assert word in message, message
    return message


def test_export_into_a_full_disk_fails_in_one_line(qel, samples, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    done = run_limited(qel, ["export", samples / "tirpan.qel", out / "x.h5"], 8 * 1024)
    one_line_failure(done, "x.h5", "File too large")
    assert list(out.iterdir()) == []


def test_export_that_fills_the_disk_at_any_point_fails_and_leaves_nothing(qel, samples, tmp_path):
    """The disk fills up at points all through the export, the last ones
    while the HDF5 library writes its metadata as the file closes."""
    whole = tmp_path / "whole.h5"
    qel.run("export", samples / "tirpan.qel", whole)
    size = whole.stat().st_size
    out = tmp_path / "out"
    out.mkdir()
    for limit in (size // 4, size // 2, size - 4096, size - 2560, size - 1000, size - 8):
        done = run_limited(qel, ["export", samples / "tirpan.qel", out / "x.h5"], limit)
        assert done.returncode == 1, f"a limit of {limit} of {size} bytes"
        one_line_failure(done, "x.h5", "File too large")
        assert list(out.iterdir()) == [], limit


def test_dump_into_a_full_disk_names_the_file_and_the_reason(qel, samples, tmp_path):
    # The limit holds the runner too: its 32 MB segment must still fit.
    done = run_limited(qel, ["dump", samples / "big.qel", "BIG[0]", "-o", tmp_path / "big.txt"],
                       40 * 1024 * 1024)
    one_line_failure(done, "big.txt", "File too large")
    assert list(tmp_path.iterdir()) == []


def replaced_outputs(tmp_path, samples):
    """The input, and the paths an output must not replace with the words of
    each refusal; a FIFO stands for every file that is not a regular one."""
    target = tmp_path / "target.txt"
    target.write_text("kept\n")
    (tmp_path / "link").symlink_to(target)
    input_copy = tmp_path / "input.qel"
    shutil.copyfile(samples / "tirpan.qel", input_copy)
    os.mkfifo(tmp_path / "fifo")
    return input_copy, [("link", "symbolic link"), ("input.qel", "is the file being read"),
                        ("fifo", "not a regular file")]


def refused_without_a_change(qel, tmp_path, command, input_copy, cases):
    def state():
        return {p.name: (p.lstat().st_mode, p.read_bytes() if p.is_file() and not p.is_symlink()
                         else None) for p in tmp_path.iterdir()}
    before = state()
    for name, words in cases:
        args = (["dump", input_copy, "TNPRES[0]", "-o", tmp_path / name] if command == "dump"
                else ["export", input_copy, tmp_path / name])
        one_line_failure(qel.run(*args, check=False), words)
    assert state() == before


@pytest.mark.parametrize("command", ["dump", "export"])
def test_output_replaces_only_a_regular_file_other_than_the_input(qel, samples, tmp_path, command):
    refused_without_a_change(qel, tmp_path, command, *replaced_outputs(tmp_path, samples))


@pytest.mark.parametrize("command", ["dump", "export"])
def test_output_never_replaces_a_device_file(qel, samples, tmp_path, command):
    if os.geteuid() != 0:
        pytest.skip("making a device file needs root")
    os.mknod(tmp_path / "nulldev", stat.S_IFCHR | 0o666, os.makedev(1, 3))
    input_copy = tmp_path / "input.qel"
    shutil.copyfile(samples / "tirpan.qel", input_copy)
    refused_without_a_change(qel, tmp_path, command, input_copy, [("nulldev", "not a regular file")])


def test_a_replaced_file_keeps_its_permissions(qel, samples, tmp_path):
    out = tmp_path / "private.csv"
    out.write_text("old\n")
    out.chmod(0o600)
    qel.run("dump", samples / "tirpan.qel", "TNPRES[0]", "-f", "csv", "-o", out)
    assert stat.S_IMODE(out.stat().st_mode) == 0o600
    assert out.read_text().startswith("index,value\n")


@pytest.mark.parametrize("redirect", [">/dev/full", ">&-"])
@pytest.mark.parametrize("args", [["ls"], ["ls", "--json"], ["info"]])
def test_output_that_cannot_be_written_is_a_failure(qel, samples, redirect, args):
    done = subprocess.run(["bash", "-c", f'"$0" "$1" "$2" {" ".join(args[1:])} {redirect}',
                           qel.program, args[0], samples / "tirpan.qel"],
                          capture_output=True, timeout=120)
    one_line_failure(done, "cannot write to standard output")


def stalled_runner(folder):
    """A runner that never answers; the file `started` appears once it runs,
    so a test knows that the client waits for it."""
    runner = folder / "stalled_runner"
    runner.write_text(f'#!/bin/sh\n: > "{folder}/started"\nexec sleep 100\n')
    runner.chmod(0o755)
    return runner, folder / "started"


def wait_for(path, process):
    deadline = time.monotonic() + 60
    while not path.exists():
        assert time.monotonic() < deadline and process.poll() is None, f"no {path.name}"
        time.sleep(0.01)


def test_an_interrupt_ends_a_wait_for_a_stalled_runner_at_once(qel, samples, tmp_path):
    runner, started = stalled_runner(tmp_path)
    process = subprocess.Popen([qel.program, "info", samples / "tirpan.qel", "--runner", runner,
                                "--library", "100"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for(started, process)
    start = time.monotonic()
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=30)
    assert (process.returncode, out, err) == (1, b"", b"qel: interrupted\n")
    # The runner's answer would be waited for 30 s; generous for a loaded
    # machine (the time between checks is bounded by a test of k7m::File).
    assert time.monotonic() - start < 20


def test_an_interrupt_during_a_long_dump_leaves_the_old_output(qel, samples, tmp_path):
    out = tmp_path / "big.txt"
    out.write_text("previous\n")
    process = subprocess.Popen([qel.program, "dump", samples / "big.qel", "BIG[0]", "-o", out],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # Caught in the act: stopped while its temporary output grows, interrupted, resumed.
    deadline = time.monotonic() + 60
    while not any(p.name.endswith(".part") and p.stat().st_size > 0 for p in tmp_path.iterdir()):
        assert time.monotonic() < deadline and process.poll() is None, "no output was written"
        time.sleep(0.001)
    process.send_signal(signal.SIGSTOP)
    process.send_signal(signal.SIGINT)
    process.send_signal(signal.SIGCONT)
    out_text, err = process.communicate(timeout=60)
    assert (process.returncode, err) == (1, b"qel: interrupted\n")
    assert out.read_text() == "previous\n"
    assert [p.name for p in tmp_path.iterdir()] == ["big.txt"]


def write_script(path, text):
    path.write_text(text)
    path.chmod(0o755)
    return path


def test_a_dead_runner_is_told_with_its_status_and_last_words(qel, samples, tmp_path):
    runner = write_script(tmp_path / "runner.sh", """#!/bin/sh
read line
echo "Exception: No space left on device" >&2
exit 9
""")
    done = qel.run("info", samples / "tirpan.qel", "--runner", runner, "--library",
                   os.environ["QEL_LIBRARY"], check=False)
    one_line_failure(done, "status 9", "No space left on device")


def test_a_copy_of_the_library_is_refused_with_the_runners_reason(qel, samples, tmp_path):
    copy = tmp_path / os.path.basename(os.environ["QEL_LIBRARY"])
    shutil.copyfile(os.environ["QEL_LIBRARY"], copy)
    done = qel.run("info", samples / "tirpan.qel", "--isolate", "--library", copy, check=False)
    one_line_failure(done, "linked against another copy")
    # In this process any copy of the library will do.
    assert qel.json("info", samples / "tirpan.qel", "--json", "--library", copy)["program"] == "MERVIK/TIRPAN"


def test_texts_that_are_not_ascii_are_utf8_everywhere(qel, samples, tmp_path):
    info = json.loads(qel.run("info", "--json", samples / "texts.qel").stdout)
    assert info["header"] == ["Caf\u00e9 model", "first", "second"]  # a line feed ends an item
    assert info["geometry_names"] == ["Web fr\u00e4me", "Deck"]
    out = tmp_path / "texts.h5"
    qel.run("export", samples / "texts.qel", out, "--arrays", "TNPRES")
    with h5py.File(out, "r") as f:
        header = f.attrs["header"]
        assert [h.decode() if isinstance(h, bytes) else h for h in header] == info["header"]
        assert h5py.check_string_dtype(f.attrs.get_id("header").dtype).encoding == "utf-8"

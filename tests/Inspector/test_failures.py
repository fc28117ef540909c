"""Bad input: one clear line on standard error, a non-zero exit status, nothing
on standard output and no output file, not even a half-written one."""
import json
import os
import pathlib
import re
import signal
import stat
import subprocess
import time

import pytest

BAD_REQUESTS = [
    # (arguments, with {tirpan}, {values}, {text}, {out} replaced; exit status; words of the message)
    (["info", "{out}/missing.qel"], 1, "No such file"),
    (["ls", "{text}"], 1, "not a QEL result file"),
    (["info", "{out}"], 1, "Is a directory"),
    (["info", "{fifo}"], 1, "not a regular file"),
    (["info", "{out}/two\nlines.qel"], 1, "line break"),
    (["info", " {tirpan}"], 1, "No such file"),
    (["info", "{blank}"], 1, "starts or ends with a blank"),
    (["dump", "{tirpan}", "NOSUCH[0]"], 1, "no array named NOSUCH"),
    (["dump", "{tirpan}", "TNPRES[3]"], 1, "index out of range"),
    (["dump", "{tirpan}", "TNPRES[2147483648]"], 1, "index out of range"),
    (["dump", "{tirpan}", "TNPRES[-1]"], 1, "not an index"),
    (["dump", "{tirpan}", "4294967397"], 1, "QEL number out of range"),
    (["dump", "{tirpan}", "0"], 1, "QEL number out of range"),
    (["dump", "{tirpan}", "-1"], 1, "QEL number out of range"),
    (["dump", "{tirpan}", "999"], 1, "no array with QEL number 999"),
    (["dump", "{tirpan}", "NAME_TOO_LONG[0]"], 1, "not an array name"),
    (["dump", "{values}", "4"], 1, "complex elements"),
    (["dump", "{tirpan}", "TNPRES[0]", "--format", "xml"], 2, "--format"),
    (["dump", "{tirpan}", "TNPRES[0]", "-o", "{out}/no/such/folder/a.txt"], 1, "cannot write"),
    (["export", "{tirpan}", "{out}/no/such/folder/out.h5"], 1, "cannot write"),
    (["export", "{tirpan}", "{text}/out.h5"], 1, "cannot write"),
    (["export", "{tirpan}", "{out}"], 1, "is a folder"),
    (["export", "{tirpan}", "{out}/out.h5", "--arrays", "NOSUCH"], 1, "no array named NOSUCH"),
    (["info", "{tirpan}", "--library", "{out}/missing.so"], 1, "cannot be loaded"),
    (["info", "{tirpan}", "--isolate", "--library", "{out}/missing.so"], 1,
     "check the runner and the library"),
    (["info"], 2, "FILE is required"),
    ([], 2, "subcommand is required"),
]


@pytest.mark.parametrize("arguments,status,words", BAD_REQUESTS)
def test_bad_request_is_one_line_and_leaves_no_output(qel, samples, tmp_path, arguments,
                                                      status, words):
    out = tmp_path / "out"
    out.mkdir()
    text = tmp_path / "notes.txt"
    text.write_text("not a result file\n" * 100)
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    blank = tmp_path / "tirpan.qel "
    blank.write_bytes((samples / "tirpan.qel").read_bytes())
    places = {"tirpan": samples / "tirpan.qel", "values": samples / "values.qel",
              "text": text, "out": out, "fifo": fifo, "blank": blank}
    done = qel.run(*[a.format(**places) for a in arguments], check=False)
    message = done.stderr.decode()
    assert done.returncode == status, message
    assert done.stdout == b""
    assert len(message.splitlines()) == 1 and message.startswith("qel: ") and words in message
    assert list(out.iterdir()) == []


def test_failed_export_keeps_the_previous_file(qel, samples, tmp_path):
    out = tmp_path / "out.h5"
    out.write_bytes(b"previous export")
    assert qel.run("export", samples / "tirpan.qel", out, "--arrays", "NOSUCH",
                   check=False).returncode == 1
    assert out.read_bytes() == b"previous export"
    assert sorted(tmp_path.iterdir()) == [out]


def write_script(path, text):
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path


def test_runner_lost_during_export_leaves_no_file(qel, samples, tmp_path):
    # A runner that ends at the first pull: the export fails half-way.
    runner = write_script(tmp_path / "runner.sh", f"""#!/bin/sh
while IFS= read -r line; do
  case "$line" in PULL_ARRAY_N*) exit 3;; esac
  printf '%s\\n' "$line"
done | "{os.environ['QEL_RUNNER']}" "$@"
""")
    out = tmp_path / "exports"
    out.mkdir()
    done = qel.run("--runner", runner, "--library", os.environ["QEL_LIBRARY"], "export", samples / "tirpan.qel", out / "out.h5",
                   check=False)
    assert done.returncode == 1 and len(done.stderr.splitlines()) == 1, done.stderr
    assert list(out.iterdir()) == []


@pytest.mark.parametrize("arguments", [
    ["dump", "{file}", "TNPRES[1]", "-f", "csv"],
    ["dump", "{file}", "TNPRES[1]", "-f", "npy", "-o", "{tmp}/a.npy"],
    ["export", "{file}", "{tmp}/out.h5"],
])
def test_segments_are_removed(qel, samples, tmp_path, arguments):
    # The runner's replies are copied to a log, which names every segment.
    log = tmp_path / "replies.log"
    runner = write_script(tmp_path / "runner.sh", f"""#!/bin/sh
"{os.environ['QEL_RUNNER']}" "$@" | tee -a "{log}"
""")
    qel.run("--runner", runner, "--library", os.environ["QEL_LIBRARY"], *[a.format(file=samples / "tirpan.qel", tmp=tmp_path)
                                  for a in arguments])
    segments = re.findall(r"^SHM_UUID: (K7M_[0-9a-f-]{36})$", log.read_text(), re.M)
    assert segments
    assert [s for s in segments if pathlib.Path("/dev/shm", s).exists()] == []


def test_interrupted_export_cleans_up(qel, samples, tmp_path):
    # A slow runner (each pull held back) that logs its replies; qel's process
    # group is interrupted once the first array has been pulled.
    log = tmp_path / "replies.log"
    runner = write_script(tmp_path / "runner.sh", f"""#!/bin/sh
while IFS= read -r line; do
  case "$line" in PULL_ARRAY_N*) sleep 0.2;; esac
  printf '%s\\n' "$line"
done | "{os.environ['QEL_RUNNER']}" "$@" | tee -a "{log}"
""")
    out = tmp_path / "exports"
    out.mkdir()
    process = subprocess.Popen([qel.program, "--runner", runner, "--library", os.environ["QEL_LIBRARY"], "export", samples / "tirpan.qel",
                                out / "out.h5"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    deadline = time.monotonic() + 60
    while "SHM_UUID" not in (log.read_text() if log.exists() else ""):
        assert time.monotonic() < deadline and process.poll() is None
        time.sleep(0.05)
    os.killpg(process.pid, signal.SIGINT)  # as Ctrl-C at a terminal does
    stdout, stderr = process.communicate(timeout=60)
    assert (process.returncode, stdout, stderr) == (1, b"", b"qel: interrupted\n")
    assert list(out.iterdir()) == []
    replies = log.read_text()
    segments = re.findall(r"^SHM_UUID: (K7M_[0-9a-f-]{36})$", replies, re.M)
    runner_name = re.findall(r"^(K7M_[0-9a-f-]{36})$", replies, re.M)
    assert segments and len(runner_name) == 1
    # The segments are gone and the runner ended cleanly, removing its objects.
    leftovers = segments + [runner_name[0] + "_cond"]
    assert [s for s in leftovers if pathlib.Path("/dev/shm", s).exists()] == []


def test_a_truncated_file_is_named_damaged_by_info_and_diff(qel, samples, tmp_path):
    whole = samples / "tirpan.qel"
    cut = tmp_path / "cut.qel"
    cut.write_bytes(whole.read_bytes()[:20000])
    done = qel.run("info", cut, check=False)
    assert done.returncode == 0
    warnings = done.stderr.decode().splitlines()
    assert len(warnings) == 1 and warnings[0].startswith("qel: warning: ")
    assert "beyond the file's end" in warnings[0] and "Cannot read from file" in warnings[0]
    damage = json.loads(qel.run("info", "--json", cut).stdout)["damage"]
    assert damage["beyond_end"] and damage["refused_reads"]
    assert json.loads(qel.run("info", "--json", whole).stdout)["damage"] == {
        "beyond_end": [], "refused_reads": []}
    for pair in ((whole, cut), (cut, whole)):
        assert qel.run("diff", *pair, "-q", check=False).returncode == 2
    assert qel.run("diff", whole, whole, check=False).returncode == 0

"""The command line itself: help, and the progress bar only on a terminal."""
import os
import pty
import re
import subprocess

import pytest


def test_help_lists_the_subcommands(qel):
    done = qel.run("--help")
    for subcommand in ("info", "ls", "dump", "export"):
        assert f"\n  {subcommand} " in done.stdout.decode()
        assert b"Usage: qel " + subcommand.encode() in qel.run(subcommand, "--help").stdout


def export_with_terminal(qel, arguments):
    """Runs qel with its standard error on a pseudo-terminal; returns what it drew."""
    leader, follower = pty.openpty()
    try:
        done = subprocess.run([qel.program, *map(str, arguments)], stdout=subprocess.PIPE,
                              stderr=follower, timeout=240)
        os.close(follower)
        follower = None
        drawn = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:
                break
            if not chunk:
                break
            drawn += chunk
        return done.returncode, drawn.decode(errors="replace")
    finally:
        if follower is not None:
            os.close(follower)
        os.close(leader)


@pytest.mark.parametrize("quiet", [False, True])
def test_progress_bar_only_on_a_terminal(qel, samples, tmp_path, quiet):
    arguments = ["export", samples / "tirpan.qel", tmp_path / "out.h5"] + (["--quiet"] if quiet
                                                                          else [])
    status, drawn = export_with_terminal(qel, arguments)
    assert status == 0
    if quiet:
        assert drawn == ""
    else:
        listed = len(qel.json("ls", samples / "tirpan.qel", "--json")["arrays"])
        assert f"{listed}/{listed} arrays" in drawn and "MiB/s" in drawn
    # Not a terminal: nothing at all on standard error.
    assert qel.run("export", samples / "tirpan.qel", tmp_path / "again.h5").stderr == b""


@pytest.mark.parametrize("out", ["big.h5", "big.nc"])
def test_progress_counts_bytes_within_an_array(qel, samples, tmp_path, out):
    """big.qel's one array of 32 MB: the bar moves while it is written, not
    from its start to its end at once."""
    status, drawn = export_with_terminal(qel, ["export", samples / "big.qel", tmp_path / out])
    assert status == 0
    states = re.findall(r"(\d+)/\d+ arrays, ([\d.]+)/[\d.]+ MiB", drawn)
    figures_per_count = {}
    for arrays, mib in states:
        figures_per_count.setdefault(arrays, set()).add(mib)
    assert max(len(f) for f in figures_per_count.values()) >= 4, states


@pytest.mark.parametrize("arguments, message", [
    (["frob"], 'unknown subcommand "frob" (the subcommands: info, ls, dump, series, export, '
               'diff, refs)'),
    (["inf", "x.qel"], 'unknown subcommand "inf"; did you mean "info"?'),
    (["--runner", "r", "dif", "a", "b"], 'unknown subcommand "dif"; did you mean "diff"?'),
    (["-v", "exprot", "a", "b"], 'unknown subcommand "exprot"; did you mean "export"?'),
])
def test_unknown_subcommand_is_named(qel, arguments, message):
    done = qel.run(*arguments, check=False)
    assert done.returncode == 2 and done.stdout == b""
    assert done.stderr.decode() == f"qel: {message} (see qel --help)\n"


@pytest.mark.parametrize("arguments", [
    ["dump", "long.qel", "1"],
    ["dump", "long.qel", "2", "--format", "csv"],
    ["dump", "long.qel", "1", "--json"],
])
def test_closed_pipe_ends_quietly(qel, pairs, arguments):
    """`qel dump BIG | head -2` under pipefail: no message, status 0, as grep."""
    command = [qel.program, *[str(pairs / a) if a.endswith(".qel") else a for a in arguments]]
    done = subprocess.run(["bash", "-o", "pipefail", "-c", '"$@" | head -c 100 >/dev/null', "_",
                           *command], capture_output=True, timeout=240)
    assert (done.returncode, done.stderr) == (0, b"")


@pytest.mark.parametrize("b, status", [("long_be8.qel", 0), ("long_changed.qel", 1)])
def test_diff_keeps_its_status_when_its_reader_goes(qel, pairs, b, status):
    # With every difference listed, the report outgrows the pipe.
    done = subprocess.run(["bash", "-o", "pipefail", "-c", '"$@" | head -c 10 >/dev/null', "_",
                           qel.program, "diff", str(pairs / "long.qel"), str(pairs / b),
                           "--max-reports", "100000"], capture_output=True, timeout=240)
    assert (done.returncode, done.stderr) == (status, b"")


def test_every_json_answer_says_its_version(qel, samples, tmp_path):
    tirpan = samples / "tirpan.qel"
    answers = [qel.json("info", tirpan, "--json"), qel.json("ls", tirpan, "--json"),
               qel.json("dump", tirpan, "TNPRES[0]", "--json"),
               qel.json("dump", tirpan, "TNPRES", "--steps", "all", "--json"),
               qel.json("series", tirpan, "TNPRES", "--json"),
               qel.json("diff", tirpan, tirpan, "--json")]
    assert [a["format_version"] for a in answers] == [1] * len(answers)
    # --json is --format json.
    assert qel.run("dump", tirpan, "TNPRES[0]", "--json").stdout == \
        qel.run("dump", tirpan, "TNPRES[0]", "--format", "json").stdout
    stamp = re.fullmatch(r"(\d{4}-\d\d-\d\d) / (\d\d)-(\d\d)-(\d\d)", answers[0]["time_stamp"])
    assert stamp, answers[0]["time_stamp"]
    assert answers[0]["time_stamp_iso"] == "{}T{}:{}:{}".format(*stamp.groups())

"""The command line itself: help, and the progress bar only on a terminal."""
import os
import pty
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
        listed = len(qel.json("ls", samples / "tirpan.qel", "--json"))
        assert f"{listed}/{listed} arrays" in drawn and "MiB/s" in drawn
    # Not a terminal: nothing at all on standard error.
    assert qel.run("export", samples / "tirpan.qel", tmp_path / "again.h5").stderr == b""

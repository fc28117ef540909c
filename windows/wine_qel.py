"""Running the Windows qel under Wine from the checks on the build machine:
every run bounded by QEL_WAIT seconds (300), a failure ending the check with
one line that names the command."""
import os
import subprocess
import sys

WAIT = int(os.environ.get("QEL_WAIT", "300"))
DTYPES = {1: "<i4", 2: "<f4", 3: "<f8"}  # Windows x86-64 is little-endian


def qel_runner(wine_run, prefix, qel):
    """A function that runs `qel ARGS...` and returns its standard output."""

    def run(*args):
        command = f"qel {' '.join(map(str, args))}"
        try:
            done = subprocess.run([wine_run, prefix, qel, *map(str, args)], capture_output=True,
                                  timeout=WAIT)
        except subprocess.TimeoutExpired:
            sys.exit(f"gave up after {WAIT} s waiting for {command}")
        if done.returncode != 0:
            sys.exit(f"{command} failed ({done.returncode}): "
                     f"{done.stderr.decode(errors='replace')}")
        return done.stdout

    return run

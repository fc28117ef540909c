"""Shared fixtures of the install tests: the build, an install of it under a
temporary prefix, the sample files and a user's environment.

CTest passes the build's facts in the environment (see CMakeLists.txt)."""
import json
import os
import pathlib
import subprocess

import pytest

# What the sample writer's files are: (QEL_PROGRAM_* code, the runner's name).
SAMPLE_PROGRAMS = {
    "lantor.qel": (1, "LANTOR"),
    "tirpan.qel": (2, "MERVIK/TIRPAN"),
    "dorven.qel": (5, "DORVEN/TIRPAN"),
    "tirpan_be.qel": (2, "MERVIK/TIRPAN"),
}


def required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set: run these tests through ctest")
    return value


class Build:
    """Facts of the build under test."""

    def __init__(self):
        self.dir = pathlib.Path(required("QEL_BUILD_DIR"))
        self.source_dir = pathlib.Path(required("QEL_SOURCE_DIR"))
        self.version = required("QEL_VERSION")
        self.libdir = required("QEL_LIBDIR")
        self.pythondir = os.environ.get("QEL_PYTHONDIR", "")
        self.cmake = required("QEL_CMAKE")
        self.cpack = required("QEL_CPACK")
        self.consumers = pathlib.Path(required("QEL_CONSUMERS"))
        self.library_link = f"libqelutility_mod.so.{self.version.split('.')[0]}"


def run(args, check=True, **kwargs):
    """Runs a command; a failure (unless not `check`ed) shows its output."""
    kwargs.setdefault("timeout", 300)
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)
    if check and done.returncode != 0:
        pytest.fail(f"{' '.join(map(str, args))} failed ({done.returncode}):\n"
                    f"{done.stdout}\n{done.stderr}")
    return done


def user_environment(prefix=None, **extra):
    """The environment of a user who puts only `prefix` (if any) on PATH:
    nothing of the build's, no library or Python path unless given."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_LIBRARY_PATH", "PYTHONPATH", "PYTHONDONTWRITEBYTECODE")}
    path = "/usr/bin:/bin"
    env["PATH"] = f"{prefix}/bin:{path}" if prefix else path
    env.update({k: str(v) for k, v in extra.items()})
    return env


def qel_info(qel, sample, env, cwd):
    """What `qel info --json` says of a file."""
    return json.loads(run([qel, "info", sample, "--json"], env=env, cwd=cwd).stdout)


@pytest.fixture(scope="session")
def build():
    return Build()


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    folder = tmp_path_factory.mktemp("samples")
    run([required("QEL_SAMPLE_FILES"), folder])
    return folder


@pytest.fixture(scope="session")
def prefix(build, tmp_path_factory):
    """The build installed with `cmake --install` under a temporary prefix."""
    folder = tmp_path_factory.mktemp("install") / "prefix"
    run([build.cmake, "--install", build.dir, "--prefix", folder])
    return folder


@pytest.fixture
def elsewhere(tmp_path):
    """A working folder outside the build and the prefix."""
    folder = tmp_path / "work"
    folder.mkdir()
    return folder

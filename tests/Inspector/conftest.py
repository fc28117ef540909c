"""Shared fixtures of the qel tests: the program, its fixture files, the corpus.

CTest passes the paths in the environment (see CMakeLists.txt)."""
import hashlib
import json
import os
import pathlib
import shutil
import subprocess

import numpy
import pytest

DTYPES = {1: numpy.dtype("=i4"), 2: numpy.dtype("=f4"), 3: numpy.dtype("=f8")}


def _required(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set: run these tests through ctest")
    return value


class Qel:
    """Runs qel and hands back its completed process."""

    def __init__(self, program):
        self.program = program

    def run(self, *args, check=True):
        done = subprocess.run([self.program, *map(str, args)], capture_output=True, timeout=240)
        if check and done.returncode != 0:
            pytest.fail(f"qel {' '.join(map(str, args))} failed ({done.returncode}): "
                        f"{done.stderr.decode(errors='replace')}")
        return done

    def json(self, *args):
        return json.loads(self.run(*args).stdout)

    def npy(self, path, array, out):
        self.run("dump", path, array, "--format", "npy", "--output", out)
        return numpy.load(out, allow_pickle=False)


@pytest.fixture(scope="session")
def qel():
    return Qel(_required("QEL_PROGRAM"))


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    """The sample files of every program type and the files with known arrays."""
    folder = tmp_path_factory.mktemp("samples")
    subprocess.run([_required("QEL_SAMPLE_FILES"), folder], check=True, capture_output=True)
    subprocess.run([_required("QEL_FIXTURES"), folder], check=True, capture_output=True)
    return folder


@pytest.fixture(scope="session")
def pairs(tmp_path_factory):
    """The pairs of files of the diff tests (diff_fixtures.cpp), and long.qel."""
    folder = tmp_path_factory.mktemp("diff")
    subprocess.run([_required("QEL_DIFF_FIXTURES"), folder], check=True, capture_output=True)
    return folder


@pytest.fixture
def writable_copy(tmp_path):
    """A private copy of a file (opening an old version converts it in place)."""
    def copy(path):
        target = tmp_path / pathlib.Path(path).name
        shutil.copyfile(path, target)
        return target
    return copy


def corpus_folder():
    return pathlib.Path(os.environ.get("QEL_CORPUS_DIR", "../shared/corpus"))


def corpus_cases():
    folder = corpus_folder()
    if not folder.is_dir():
        return []
    return sorted(p.name for p in folder.iterdir() if (p / "expected.json").is_file())


@pytest.fixture
def corpus_case(request, tmp_path):
    folder = corpus_folder() / request.param
    if not folder.is_dir():
        pytest.skip(f"reference corpus not found in {corpus_folder()}")
    expected = json.loads((folder / "expected.json").read_text())
    path = folder / expected["file"]
    if expected.get("modifies_file"):
        path = shutil.copyfile(path, tmp_path / expected["file"])
    return path, expected


def pytest_generate_tests(metafunc):
    if "corpus_case" in metafunc.fixturenames:
        cases = corpus_cases() or ["(corpus absent)"]
        metafunc.parametrize("corpus_case", cases, indirect=True)


def sha256(data):
    return hashlib.sha256(data).hexdigest()

"""Fixtures of the k7m package tests.

Environment (set by CTest): PYTHONPATH names the build's python folder,
QEL_SAMPLE_FILES the sample-file writer, QEL_CORPUS_DIR the reference corpus
(test_corpus.py skips when it is absent).
Every test is checked afterwards for runners still alive and for named objects
left in the shared directory, by the names the test's files learned (files
read in-process have neither). K7M_ISOLATE=1 runs the suite through runners
(scripts/test.sh does, after the in-process run): a test about one transport
names it (isolate=True or False).
"""

import gc
import os
import subprocess

import pytest

import k7m
from k7m import _file

SHM = "/dev/shm"


def shared_objects(base_name):
    """Files of a runner's named objects (mutex, condition) still present."""
    candidates = [f"sem.{base_name}_mutex", f"{base_name}_mutex", f"{base_name}_cond"]
    return [c for c in candidates if os.path.exists(os.path.join(SHM, c))]


def runner_base_name(pid):
    """The base name of the runner with process id `pid`, from the condition
    it has mapped (its mutex and condition are named after it)."""
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            name = os.path.basename(line.split()[-1])
            if name.startswith("K7M_") and name.endswith("_cond"):
                return name[: -len("_cond")]
    return None


def segment_of(array):
    """The name of the shared-memory segment that `array` reads, as this
    process's mappings show it (the name itself is already removed)."""
    address = array.__array_interface__["data"][0]
    with open("/proc/self/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            if start <= address < end and len(fields) >= 6 and "/K7M_" in fields[5]:
                return os.path.basename(fields[5])
    return None


class RecordingFile(_file._k7m.File):
    """The extension's File, noting the runners and segments it meets."""

    seen = None  # set per test

    def __init__(self, *args):
        super().__init__(*args)
        if self.runner_pid >= 0:
            RecordingFile.seen["pids"].append(self.runner_pid)
            RecordingFile.seen["runners"].append(runner_base_name(self.runner_pid))

    def _note(self, array):
        if array.size and self.runner_pid >= 0:
            RecordingFile.seen["segments"].append(segment_of(array))
        return array

    def array(self, number):
        return self._note(super().array(number))

    def step(self, name, index):
        return self._note(super().step(name, index))

    def arrays(self, numbers):
        return [self._note(a) for a in super().arrays(numbers)]

    def ranges(self, ranges):
        RecordingFile.seen["range_requests"].append(list(ranges))
        return [self._note(a) for a in super().ranges(ranges)]


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


@pytest.fixture(autouse=True)
def nothing_left_behind(monkeypatch):
    """After each test: every runner ended, no named object or segment of
    them left in the shared directory."""
    seen = {"pids": [], "runners": [], "segments": [], "range_requests": []}
    RecordingFile.seen = seen
    monkeypatch.setattr(_file._k7m, "File", RecordingFile)
    yield seen
    gc.collect()  # files the test dropped without closing
    _file.end_idle_runners()
    assert [p for p in seen["pids"] if process_alive(p)] == []
    assert [o for b in seen["runners"] if b for o in shared_objects(b)] == []
    assert [s for s in seen["segments"] if os.path.exists(os.path.join(SHM, s))] == []


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory):
    """Folder of the files with known contents (texts.qel, big.qel, ...)."""
    tool = os.environ.get("QEL_FIXTURES")
    if not tool:
        pytest.fail("QEL_FIXTURES does not name the fixture writer")
    folder = tmp_path_factory.mktemp("fixtures")
    subprocess.run([tool, str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    """Folder of the sample files: lantor, tirpan, dorven and their
    big-endian and version-0 variants."""
    tool = os.environ.get("QEL_SAMPLE_FILES")
    if not tool:
        pytest.fail("QEL_SAMPLE_FILES does not name the sample-file writer")
    folder = tmp_path_factory.mktemp("samples")
    subprocess.run([tool, str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder


@pytest.fixture
def tirpan(samples):
    with k7m.open(samples / "tirpan.qel") as f:
        yield f

"""Fixtures of the k7m package tests.

Environment (set by CTest): PYTHONPATH names the build's python folder,
K7M_SAMPLE_FILES the sample-file writer, K7M_CORPUS_DIR the reference corpus
(test_corpus.py skips when it is absent).
Every test is checked afterwards for runners still alive and for named objects
left in the shared directory, by the names the test's files learned.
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


class RecordingSession(_file._k7m.RunnerSession):
    """The runner session, noting the runner and segment names it meets."""

    seen = None  # set per test

    def __init__(self, *args):
        super().__init__(*args)
        RecordingSession.seen["pids"].append(self.runner_pid)

    def initialize(self, path):
        found, base_name = super().initialize(path)
        RecordingSession.seen["runners"].append(base_name)
        return found, base_name

    def _note(self, array):
        if array is not None:
            RecordingSession.seen["segments"].append(array.base.segment)
        return array

    def pull_n(self, number):
        return self._note(super().pull_n(number))

    def pull(self, index, name):
        return self._note(super().pull(index, name))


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
    seen = {"pids": [], "runners": [], "segments": []}
    RecordingSession.seen = seen
    monkeypatch.setattr(_file._k7m, "RunnerSession", RecordingSession)
    yield seen
    gc.collect()  # files the test dropped without closing
    assert [p for p in seen["pids"] if process_alive(p)] == []
    assert [o for b in seen["runners"] for o in shared_objects(b)] == []
    assert [s for s in seen["segments"] if os.path.exists(os.path.join(SHM, s))] == []


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    """Folder of the sample files: lantor, tirpan, dorven and their
    big-endian and version-0 variants."""
    tool = os.environ.get("K7M_SAMPLE_FILES")
    if not tool:
        pytest.fail("K7M_SAMPLE_FILES does not name the sample-file writer")
    folder = tmp_path_factory.mktemp("samples")
    subprocess.run([tool, str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder


@pytest.fixture
def tirpan(samples):
    with k7m.open(samples / "tirpan.qel") as f:
        yield f

"""Runner reuse and the reads of many arrays: a reused runner answers exactly
as a fresh one, whatever came before it; directory, arrays and stack give what
one request per array gives."""

import os
import random
import re
import shutil
import signal

import numpy
import pytest

import k7m
from conftest import process_alive
from corpus_cases import CORPUS
from k7m import _locate

SAMPLES = ["lantor.qel", "tirpan.qel", "dorven.qel", "tirpan_be.qel", "lantor_be8.qel",
           "dorven_v0.qel"]


def corpus_files():
    if not os.path.isdir(CORPUS):
        return []
    found = []
    for case in sorted(os.listdir(CORPUS)):
        folder = os.path.join(CORPUS, case)
        if os.path.isdir(folder):
            found += [os.path.join(folder, n) for n in sorted(os.listdir(folder))
                      if n != "expected.json"]
    return found


def summary(path, reuse):
    """Everything a client can ask of the file, or the kind of its failure."""
    try:
        f = k7m.open(path, reuse=reuse)
    except k7m.Error as e:
        return type(e).__name__
    with f:
        names = list(f)
        numbers = {n: f.qelnums(n) for n in names}
        arrays = {}
        for number in range(1, f.maxarrs + 1):
            try:
                arrays[number] = f.array(number).tobytes()
            except (KeyError, k7m.UnreadableArrayError) as e:
                arrays[number] = type(e).__name__
        # The library's messages carry the time they were written.
        lines = [re.sub(r"\d\d-\d\d-\d\d \d\d:\d\d:\d\d", "<time>", line)
                 for line in f.library_lines]
        return (f.program, f.timestamp, f.maxarrs, f.header, f.geometries, f.results,
                f.array_names, numbers, arrays, lines)


@pytest.fixture(scope="module")
def sequence(samples, fixtures, tmp_path_factory):
    """Files of every kind with a missing file and a file that is not QEL
    among them."""
    folder = tmp_path_factory.mktemp("other")
    not_qel = folder / "not_qel.qel"
    not_qel.write_bytes(b"no result file here\n" * 100)
    paths = [str(samples / n) for n in SAMPLES] + corpus_files()
    paths += [str(folder / "missing.qel"), str(not_qel), str(fixtures / "texts.qel")]
    return paths


@pytest.mark.parametrize("order", ["forward", "backward", "shuffled"])
def test_a_reused_runner_answers_as_a_fresh_one(sequence, order):
    paths = list(sequence)
    if order == "backward":
        paths.reverse()
    elif order == "shuffled":
        random.Random(7).shuffle(paths)
    fresh = [summary(p, reuse=False) for p in paths]
    k7m.end_idle_runners()
    reused = [summary(p, reuse=True) for p in paths]
    for path, a, b in zip(paths, fresh, reused):
        assert a == b, path


def test_closed_files_hand_their_runner_on(samples):
    k7m.end_idle_runners()
    pids = []
    for name in SAMPLES:
        with k7m.open(samples / name, isolate=True) as f:
            pids.append(f.runner_pid)
    assert len(set(pids)) == 1
    with k7m.open(samples / "lantor.qel", reuse=False, isolate=True) as f:
        assert f.runner_pid != pids[0]


def chooser(path):
    """A runner program that starts the runner installed beside the library
    it is given, so that one runner program can serve two libraries."""
    path.write_text('#!/bin/sh\nexec "$(dirname "$1")/k7m_runner" "$@"\n')
    path.chmod(0o755)
    return path


@pytest.mark.parametrize("other", ["runner", "library"])
def test_an_idle_runner_serves_only_its_own_runner_and_library(samples, tmp_path, other):
    runner, library = _locate.runner_and_library()
    assert os.path.dirname(runner) == os.path.dirname(library)
    first = {"runner": chooser(tmp_path / "first"), "library": library}
    if other == "runner":
        second = {"runner": chooser(tmp_path / "second"), "library": library}
    else:  # a copy of the installation elsewhere
        installed = tmp_path / "installed"
        installed.mkdir()
        shutil.copy2(runner, installed / "k7m_runner")
        second = {"runner": first["runner"], "library": installed / os.path.basename(library)}
        shutil.copy2(library, second["library"])
    k7m.end_idle_runners()
    with k7m.open(samples / "tirpan.qel", **first) as f:
        pid = f.runner_pid
    with k7m.open(samples / "tirpan.qel", **second) as f:
        assert f.runner_pid != pid
        assert f["TNPRES"][0].size > 0
    with k7m.open(samples / "tirpan.qel", **first) as f:
        assert f.runner_pid == pid  # it was idle all along


@pytest.mark.parametrize("setting, reused", [("0", False), ("1", True), (None, True)])
def test_reuse_runners_setting_of_the_environment(samples, monkeypatch, setting, reused):
    if setting is None:
        monkeypatch.delenv("K7M_REUSE_RUNNERS", raising=False)
    else:
        monkeypatch.setenv("K7M_REUSE_RUNNERS", setting)
    k7m.end_idle_runners()
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        pid = f.runner_pid
    assert process_alive(pid) == reused  # idle, or ended with its file
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        assert (f.runner_pid == pid) == reused


def test_a_killed_idle_runner_is_not_taken(samples):
    k7m.end_idle_runners()
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        pid = f.runner_pid
    os.kill(pid, signal.SIGKILL)
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        assert f.runner_pid != pid
        assert f["TNPRES"][0].size > 0


def directory_dict(f):
    """The directory table as {number: ArrayInfo}."""
    d = f.directory()
    return {int(n): k7m.ArrayInfo(k7m.dtype_of(t), int(c)) for n, t, c in zip(*d)}


def all_numbers(f):
    return [n for n, info in directory_dict(f).items() if info.dtype.kind in "if"]


def test_directory_is_a_table_and_all_numbers_come_at_once(tirpan):
    d = tirpan.directory()
    assert d.numbers.dtype == numpy.int32 and d.types.dtype == numpy.int32
    assert d.counts.dtype == numpy.int64
    assert len(d.numbers) == len(d.types) == len(d.counts) > 0
    assert (numpy.diff(d.numbers) > 0).all()
    everything = tirpan.all_qel_numbers()
    assert list(everything) == list(dict.fromkeys(tirpan.array_names))
    assert all(tirpan.qelnums(name) == numbers for name, numbers in everything.items())


@pytest.mark.parametrize("name", SAMPLES)
def test_batch_reads_give_what_single_pulls_give(samples, name):
    with k7m.open(samples / name) as f:
        directory = directory_dict(f)
        for number in range(1, f.maxarrs + 1):
            found = directory.get(number)
            try:
                assert f.info(number) == found
            except KeyError:
                assert found is None
        numbers = all_numbers(f)
        numbers = numbers + numbers[::-1]  # repeated and in any order
        for number, array in zip(numbers, f.arrays(numbers)):
            single = f.array(number)
            assert array.dtype == single.dtype and array.tobytes() == single.tobytes()
            assert not array.flags.writeable
        for name in f:
            steps = f[name]
            if len(steps) == 0 or len({f.info(n) for n in steps.numbers}) != 1:
                continue
            if f.info(steps.numbers[0]).dtype.kind not in "if":
                continue
            stack = f.stack(name)
            assert stack.shape == (len(steps), f.info(steps.numbers[0]).count)
            for row, step in zip(stack, steps):
                assert row.tobytes() == step.tobytes()


def test_batch_reads_fail_before_reading(tirpan, fixtures):
    numbers = all_numbers(tirpan)
    with pytest.raises(KeyError):
        tirpan.arrays(numbers[:2] + [tirpan.maxarrs + 1])
    assert tirpan.arrays([]) == []
    with k7m.open(fixtures / "texts.qel") as f:
        undelivered = [n for n, i in directory_dict(f).items() if i.dtype.kind not in "if"]
        if undelivered:
            with pytest.raises(k7m.UnreadableArrayError):
                f.arrays(undelivered)

"""Arrays outlive their file and their parent arrays. Read in-process, each
owns its memory; pulled through a runner, it reads the runner's segment in
place, outlives the runner too, the mapping goes with the last view of it,
and no segment name stays in the shared directory."""

import gc
import os
import signal

import numpy
import pytest

import k7m
from conftest import process_alive, segment_of, shared_objects


def mapped_segments():
    """Names of K7M segments this process has mapped."""
    with open("/proc/self/maps") as maps:
        return {os.path.basename(line.split()[5]) for line in maps if "/K7M_" in line}


@pytest.fixture
def tirpan(samples):
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        yield f


def test_in_process_arrays_are_read_only_and_outlive_their_file(samples):
    with k7m.open(samples / "tirpan.qel", isolate=False) as f:
        first, again = f.array(f.qelnums("TNPRES")[0]), f.array(f.qelnums("TNPRES")[0])
        batch = f.arrays(f.qelnums("TNPRES"))
    expected = first.copy()
    del f
    gc.collect()
    assert not first.flags.writeable and not mapped_segments()
    with pytest.raises(ValueError):
        first[0] = 1
    assert numpy.array_equal(first, expected) and numpy.array_equal(batch[0], expected)
    assert not numpy.shares_memory(first, again)


def test_array_is_a_read_only_view_of_a_segment_whose_name_is_gone(tirpan):
    a = tirpan.array(tirpan.qelnums("TNPRES")[0])
    segment = segment_of(a)
    assert segment in mapped_segments()
    assert not os.path.exists(os.path.join("/dev/shm", segment))
    assert not a.flags.writeable and not a.flags.owndata
    with pytest.raises(ValueError):
        a[0] = 1
    with pytest.raises(ValueError):
        a.setflags(write=True)
    c = a.copy()
    c[0] = -1
    assert c.flags.writeable and a[0] != -1


def test_slice_outlives_parent_file_and_runner(samples):
    with k7m.open(samples / "tirpan.qel", isolate=True) as f:
        parent = f["TNPRES"][0]
        expected = parent.copy()
        piece = parent[1::2]
        segment = segment_of(parent)
    del f, parent
    gc.collect()
    assert segment in mapped_segments()
    assert numpy.array_equal(piece, expected[1::2])
    del piece
    gc.collect()
    assert segment not in mapped_segments()


def test_views_survive_a_killed_runner(samples):
    f = k7m.open(samples / "tirpan.qel", timeout=5, isolate=True)
    number = f.qelnums("TNPRES")[0]
    a = f.array(number)
    expected = a.copy()
    piece = a[:3]
    os.kill(f.runner_pid, signal.SIGKILL)
    with pytest.raises(k7m.RunnerError, match="status 137"):
        f.array(number)
    f.close()
    assert f.closed
    assert numpy.array_equal(a, expected) and numpy.array_equal(piece, expected[:3])


def test_arrays_from_one_file_do_not_share_or_replace_each_other(tirpan):
    first = [tirpan.array(n) for n in tirpan.qelnums("TNPRES")]
    again = [tirpan.array(n) for n in tirpan.qelnums("TNPRES")]
    assert len({segment_of(a) for a in first + again}) == len(first + again)
    for a, b in zip(first, again):
        assert numpy.array_equal(a, b)
    assert not all(numpy.array_equal(first[0], a) for a in first[1:]), "steps should differ"


@pytest.mark.parametrize("reuse", [False, True])
def test_file_dropped_without_close_ends_or_hands_back_its_runner(samples, nothing_left_behind,
                                                                   reuse):
    k7m.end_idle_runners()
    f = k7m.open(samples / "lantor.qel", reuse=reuse, isolate=True)
    a = f.array(f.qelnums("TNPRES")[0])
    pid, runner = f.runner_pid, nothing_left_behind["runners"][-1]
    assert process_alive(pid) and shared_objects(runner)
    del f
    gc.collect()
    if reuse:  # idle, until the next open takes it or it is ended
        assert process_alive(pid)
        assert k7m.end_idle_runners() == 1
    assert not process_alive(pid) and shared_objects(runner) == []
    assert a.size > 0 and segment_of(a) in mapped_segments()

"""The package at the edge of the client library: a file is a mapping of its
array names, paths that name no regular file, texts that are not ASCII, an
interrupt while the runner stalls, a mapping the system refuses, daemon
threads at exit, and map_files given one path."""

import collections.abc
import os
import signal
import subprocess
import sys
import time

import pytest

import k7m


def test_a_file_is_a_mapping_of_the_names_with_arrays_to_load_steps(tirpan):
    assert isinstance(tirpan, collections.abc.Mapping)
    names = [n for n in dict.fromkeys(tirpan.array_names) if tirpan.qel_numbers(n)]
    assert 0 < len(names) < len(set(tirpan.array_names))  # the sample has names without data
    assert list(tirpan) == names == list(tirpan.keys()) and len(tirpan) == len(names)
    assert "TNPRES" in tirpan and "NOSUCH" not in tirpan and 3 not in tirpan
    steps = tirpan["TNPRES"]
    assert isinstance(steps, collections.abc.Sequence)
    assert [s.tolist() for s in steps] == [tirpan.array(n).tolist() for n in steps.numbers]
    assert tirpan == tirpan and tirpan != object()
    with pytest.raises(KeyError):
        tirpan["NOSUCH"]


def test_a_named_pipe_is_refused_without_waiting(tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    start = time.monotonic()
    with pytest.raises(k7m.FileOpenError, match="not a regular file"):
        k7m.open(fifo, timeout=2)
    assert time.monotonic() - start < 60  # an open would wait for a writer for good


def test_texts_that_are_not_utf8_are_read_as_latin1_and_a_line_feed_ends_an_item(fixtures):
    with k7m.open(fixtures / "texts.qel") as f:
        assert f.header == ["Caf\u00e9 model", "first", "second"]
        assert f.geometries == ["Web fr\u00e4me", "Deck"]


def run_python(script, *args, **kwargs):
    return subprocess.Popen([sys.executable, "-c", script, *map(str, args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def test_an_interrupt_ends_a_wait_for_a_stalled_runner_at_once(samples, tmp_path):
    # The runner never answers; the file `started` appears once it runs, so
    # the interrupt comes while the client waits for it.
    runner, started = tmp_path / "stalled_runner", tmp_path / "started"
    runner.write_text(f'#!/bin/sh\n: > "{started}"\nexec sleep 100\n')
    runner.chmod(0o755)
    script = """if True:
        import sys, time, k7m
        try:
            k7m.open(sys.argv[1], runner=sys.argv[2], library="100", timeout=600)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """
    process = run_python(script, samples / "tirpan.qel", runner)
    deadline = time.monotonic() + 60
    while not started.exists():
        assert time.monotonic() < deadline and process.poll() is None, "the runner did not start"
        time.sleep(0.01)
    start = time.monotonic()
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    assert (process.returncode, out) == (0, b"interrupted\n"), err
    # Far below the 600 s the wait would last: bounded generously for a loaded machine.
    assert time.monotonic() - start < 60


def test_a_mapping_the_system_refuses_is_a_resource_error_and_later_pulls_work(fixtures):
    script = """if True:
        import resource, sys, k7m
        with k7m.open(sys.argv[1]) as f:
            number = f.qelnums("BIG")[0]
            used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
            soft, hard = resource.getrlimit(resource.RLIMIT_AS)
            resource.setrlimit(resource.RLIMIT_AS, (used + 8 * 2**20, hard))
            try:
                f.array(number)
            except k7m.ResourceError:
                print("refused")
            resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
            print(float(f.array(number)[-1]))
    """
    process = run_python(script, fixtures / "big.qel")
    out, err = process.communicate(timeout=120)
    assert out.split() == [b"refused", b"1999999.5"], err


def test_daemon_threads_inside_a_pull_do_not_abort_the_interpreter_at_exit(fixtures):
    script = """if True:
        import sys, threading, time, k7m
        f = k7m.open(sys.argv[1])
        number = f.qelnums("BIG")[0]
        def pull_forever():
            while True:
                f.array(number)
        for _ in range(2):
            threading.Thread(target=pull_forever, daemon=True).start()
        time.sleep(0.3)
    """
    # The exit races the threads' waits: a fault there shows in some runs only.
    for _ in range(10):
        process = run_python(script, fixtures / "big.qel")
        out, err = process.communicate(timeout=120)
        assert process.returncode == 0, err


def test_map_files_refuses_one_path_given_as_a_string(samples):
    with pytest.raises(TypeError, match="list of paths"):
        k7m.map_files(str(samples / "tirpan.qel"), lambda f: f.program)

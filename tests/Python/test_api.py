"""The package's API on the sample files: steps by name against pulls by
number, array information against the arrays, sharing a file between threads,
and finding the runner built or installed with the package."""

import gc
import os
import shutil
import subprocess
import sys
import threading

import numpy
import pytest

import k7m
from k7m import _locate

SAMPLES = ["lantor.qel", "tirpan.qel", "dorven.qel"]


def same(a, b):
    return a.dtype == b.dtype and a.tobytes() == b.tobytes()


@pytest.mark.parametrize("sample", SAMPLES)
def test_steps_by_name_are_the_pulls_by_number(samples, sample):
    with k7m.open(samples / sample) as f:
        stepped = 0
        for name in f:
            steps = f[name]
            assert list(steps.numbers) == f.qel_numbers(name)
            for i, number in enumerate(steps.numbers):
                assert same(steps[i], f.array(number)), (name, i)
                assert same(steps[i - len(steps)], steps[i])
                stepped += 1
            assert [a.tobytes() for a in steps[::-1]] == [a.tobytes() for a in reversed(list(steps))]
        assert stepped > 0


@pytest.mark.parametrize("sample", SAMPLES)
def test_info_describes_each_array_without_pulling_it(samples, sample):
    with k7m.open(samples / sample) as f:
        described = 0
        for number in range(1, f.maxarrs + 1):
            try:
                info = f.info(number)
            except KeyError:
                with pytest.raises(KeyError):
                    f.array(number)
                continue
            dtype, count = info
            if dtype.kind in "if":
                a = f.array(number)
                assert (a.dtype, a.size) == (dtype, count), number
                described += 1
        assert described > 0


@pytest.mark.parametrize("isolate", [False, True])
def test_read_selects_as_numpy_indexing_does(fixtures, isolate):
    """File.read(number, index) is numpy's whole[index] (an int as one
    element), and read_ranges checks every range before reading any."""
    with k7m.open(fixtures / "values.qel", isolate=isolate) as f:
        numbers = [int(n) for n in f.directory().numbers if f.info(n).dtype.kind in "if"]
        for number in numbers:
            whole = f.array(number)
            n = len(whole)
            for index in [0, -1, n - 1, slice(None), slice(1, None), slice(2, n - 1, 3),
                          slice(None, None, -1), slice(n - 2, 0, -4), slice(3, 3), slice(-5, 99)]:
                if not isinstance(index, slice) and not -n <= index < n:
                    continue
                expected = whole[index] if isinstance(index, slice) else whole[index : index + 1 or None]
                assert same(f.read(number, index), expected), (number, index)
            with pytest.raises(IndexError):
                f.read(number, n)
            with pytest.raises(IndexError):
                f.read_ranges([(number, 0, 1), (number, n, 1)])
        first, count = 1, 2
        parts = f.read_ranges([(m, first, count) for m in numbers if f.info(m).count >= 3])
        assert [len(p) for p in parts] == [count] * len(parts) and parts
        with pytest.raises(KeyError):
            f.read(999_999, 0)


def test_lists_are_the_callers_to_change(tirpan):
    names = tirpan.array_names
    names.clear()
    numbers = tirpan.qelnums("TNPRES")
    numbers.append(1)
    assert tirpan.array_names and tirpan.qelnums("TNPRES") == [118, 122, 126]


def test_threads_share_one_file(tirpan):
    numbers = [n for name in ("TNPRES", "DELVE", "TCOORD") for n in tirpan.qelnums(name)]
    expected = {n: tirpan.array(n).copy() for n in numbers}
    results, failures = [], []

    def work():
        try:
            for n in numbers * 5:
                results.append((n, tirpan.array(n)))
        except Exception as e:  # reported below
            failures.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert len(results) == 4 * 5 * len(numbers)
    assert all(numpy.array_equal(a, expected[n]) for n, a in results)


def test_runner_given_without_library_takes_the_one_beside_it():
    runner, library = _locate.runner_and_library()
    assert os.access(runner, os.X_OK) and os.path.isfile(library)
    assert _locate.runner_and_library(runner) == (runner, library)


def test_installed_package_finds_runner_under_its_prefix(samples, tmp_path):
    runner, library = _locate.runner_and_library()
    prefix = tmp_path / "prefix"
    site = prefix / "lib" / "python3" / "dist-packages"
    shutil.copytree(os.path.dirname(k7m.__file__), site / "k7m",
                    ignore=shutil.ignore_patterns("_build_config.py", "_runtime", "__pycache__"))
    (prefix / "bin").mkdir()
    shutil.copy2(runner, prefix / "bin")
    shutil.copy2(library, prefix / "bin")
    script = ("import k7m, sys\n"
              "from k7m import _locate\n"
              "print(*_locate.runner_and_library(), sep='\\n')\n"
              "with k7m.open(sys.argv[1]) as f: print(f.program)\n")
    out = subprocess.run([sys.executable, "-c", script, str(samples / "tirpan.qel")],
                         env={**os.environ, "PYTHONPATH": str(site)}, capture_output=True, text=True,
                         timeout=60, check=True).stdout.split("\n")
    assert out[:3] == [str(prefix / "bin" / "k7m_runner"), str(prefix / "bin" / os.path.basename(library)),
                       "MERVIK/TIRPAN"]


def test_arrays_of_no_elements_are_empty_read_only_arrays_of_their_type(fixtures):
    with k7m.open(fixtures / "empty.qel") as f:
        none = f.qelnums("NONE")
        steps = f.qelnums("EMPTY")
        assert len(none) == 1 and len(steps) >= 2
        pulled = [(f.array(none[0]), numpy.int32), (f.array(steps[0]), numpy.float64),
                  *((a, numpy.float64) for a in f.arrays(steps)),
                  *((a, numpy.float64) for a in f["EMPTY"])]
        for a, dtype in pulled:
            assert a.dtype == dtype and a.shape == (0,) and not a.flags.writeable
        stacked = f.stack("EMPTY")
        assert stacked.dtype == numpy.float64 and stacked.shape == (len(steps), 0)
        assert not stacked.flags.writeable
        # Each pull must leave the dtype's reference count as it found it.
        gc.collect()
        before = sys.getrefcount(numpy.dtype(numpy.int32))
        for _ in range(2000):
            f.array(none[0])
        gc.collect()
        assert abs(sys.getrefcount(numpy.dtype(numpy.int32)) - before) < 10

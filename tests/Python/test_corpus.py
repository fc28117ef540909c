"""Every case of the reference corpus, read through the package: what the file
says of itself, its names and QEL numbers, and the bytes of every pull."""

import hashlib

import numpy
import pytest

import k7m
from corpus_cases import CASES, load_case, require_corpus

DTYPES = {1: numpy.int32, 2: numpy.float32, 3: numpy.float64}


@pytest.fixture(autouse=True)
def corpus_present():
    """Every test is skipped, naming the folder, when the corpus is absent; a
    skip of the whole module would leave pytest nothing collected (status 5)."""
    require_corpus()


def assert_delivers(array, pulled):
    """The array matches one `pull_n` entry of expected.json."""
    assert array.dtype == DTYPES[pulled["type"]]
    assert array.size == pulled["count"]
    assert hashlib.sha256(array.tobytes()).hexdigest() == pulled["sha256"]
    assert array[: len(pulled["head"])].tolist() == pulled["head"]


def assert_not_delivered(f, number):
    """A pull the runner answers with "0": no array, an empty one, or one of a
    type that is not delivered, as the file's directory tells."""
    try:
        info = f.info(number)
    except KeyError:
        with pytest.raises(KeyError):
            f.array(number)
        return
    if info.count == 0 and info.dtype.kind in "if":
        assert f.array(number).size == 0
    else:
        with pytest.raises(k7m.UnreadableArrayError):
            f.array(number)


@pytest.mark.parametrize("case", CASES)
def test_file_describes_itself_as_expected(case, tmp_path):
    path, expected = load_case(case, tmp_path)
    with k7m.open(path) as f:
        assert f.program == expected["program"]
        assert f.timestamp == expected["timestamp"]
        assert f.maxarrs == int(expected["maxarrs"])
        assert f.header == expected["header"]
        assert f.geometries == expected["geomnames"]
        assert f.results == expected["resnames"]
        assert f.array_names == expected["arrnams"]
        for name, numbers in expected["qelnums"].items():
            if numbers or name in expected["arrnams"]:
                assert f.qelnums(name) == numbers, name
                # The Mapping holds only the names that have arrays.
                assert (name in f) == bool(numbers), name
                if numbers:
                    assert list(f[name].numbers) == numbers, name
            else:
                with pytest.raises(KeyError):
                    f.qelnums(name)


@pytest.mark.parametrize("case", CASES)
def test_every_pull_by_number(case, tmp_path):
    path, expected = load_case(case, tmp_path)
    with k7m.open(path) as f:
        for number, pulled in expected["pull_n"].items():
            if pulled is None:
                assert_not_delivered(f, int(number))
            else:
                assert_delivers(f.array(int(number)), pulled)
                assert tuple(f.info(int(number))) == (numpy.dtype(DTYPES[pulled["type"]]), pulled["count"])


@pytest.mark.parametrize("case", CASES)
def test_every_pull_by_name_and_step(case, tmp_path):
    path, expected = load_case(case, tmp_path)
    with k7m.open(path) as f:
        for entry in expected["pull_index"]:
            name, index = entry["name"], entry["index"]
            numbers = expected["qelnums"].get(name, [])
            if index < 0:
                # Python counts negative indices from the end of the list.
                if -index > len(numbers):
                    with pytest.raises((IndexError, KeyError)):
                        f[name][index]
                    continue
                number = str(numbers[index])
            else:
                number = entry["n"]
            if number is None:
                with pytest.raises((IndexError, KeyError)):
                    f[name][index]
            else:
                assert_delivers(f[name][index], expected["pull_n"][number])


def test_not_qel_is_refused_with_the_library_reason(tmp_path):
    path, expected = load_case("not_qel", tmp_path)
    assert expected["maxarrs"] == 0
    with pytest.raises(k7m.NotQelError) as caught:
        k7m.open(path)
    assert "not a QELLIB file" in str(caught.value)
    assert any("Msg_no 1020" in line for line in caught.value.library_lines)

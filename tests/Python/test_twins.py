"""A file stored big-endian, or in the old version 0, answers exactly like its
little-endian twin written from the same content."""

import datetime

import numpy
import pytest

import k7m

TWINS = [("tirpan.qel", "tirpan_be.qel"), ("lantor.qel", "lantor_be8.qel"), ("dorven.qel", "dorven_v0.qel")]
DESCRIPTIONS = ["program", "maxarrs", "header", "geometries", "results", "array_names", "library_lines"]


def stamp(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d / %H-%M-%S")


def outcome(f, pull):
    """The pulled array, or the kind of exception the pull raised."""
    try:
        return pull(f)
    except (KeyError, IndexError, k7m.UnreadableArrayError) as e:
        return type(e)


def assert_same(a, b):
    if isinstance(a, numpy.ndarray):
        assert isinstance(b, numpy.ndarray)
        assert a.dtype == b.dtype
        assert a.tobytes() == b.tobytes()
    else:
        assert a is b


@pytest.mark.parametrize("plain,variant", TWINS)
def test_variant_answers_like_its_twin(samples, plain, variant):
    with k7m.open(samples / plain) as f, k7m.open(samples / variant) as g:
        for attribute in DESCRIPTIONS:
            assert getattr(f, attribute) == getattr(g, attribute), attribute
        # Written one after the other, each stamped when it was written.
        assert abs(stamp(f.timestamp) - stamp(g.timestamp)) <= datetime.timedelta(seconds=2)

        delivered = 0
        for number in range(-1, f.maxarrs + 2):
            a, b = outcome(f, lambda h: h.array(number)), outcome(g, lambda h: h.array(number))
            assert_same(a, b)
            delivered += isinstance(a, numpy.ndarray) and a.size > 0
        assert delivered > 0, "no array to compare"

        for name in f.array_names:
            assert f.qelnums(name) == g.qelnums(name), name
            for step in range(len(f.qelnums(name))):
                assert_same(outcome(f, lambda h: h[name][step]), outcome(g, lambda h: h[name][step]))

"""The reference corpus as the package tests use it: its folder (from
QEL_CORPUS_DIR), its cases and each case's file and expectations. A test that
needs the corpus skips, naming the folder, when it is absent."""

import json
import os
import shutil

import pytest

CORPUS = os.environ.get("QEL_CORPUS_DIR", "")
CASES = ["tirpan_basic", "lantor_basic", "dorven_basic", "plain_qel"]


def require_corpus():
    if not os.path.isdir(CORPUS):
        pytest.skip(f"reference corpus not found: {CORPUS or '../shared/corpus'}")


def load_case(case, tmp_path):
    """The case's result file (a copy in `tmp_path` where the library may
    write to it) and its expected.json."""
    require_corpus()
    folder = os.path.join(CORPUS, case)
    with open(os.path.join(folder, "expected.json")) as f:
        expected = json.load(f)
    path = os.path.join(folder, expected["file"])
    if expected.get("modifies_file"):
        path = shutil.copy(path, tmp_path / expected["file"])
    return path, expected


def case_file(case, tmp_path):
    return load_case(case, tmp_path)[0]

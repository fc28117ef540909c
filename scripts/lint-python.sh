#!/usr/bin/env bash
# Checks the Python code: ruff (style and common faults) on the package, its
# tests, examples and benchmarks, then mypy --strict on the package and the
# typed examples. Both run from a virtual environment that
# scripts/python-venv.sh makes once in $K7M_CACHE_DIR (~/.cache/k7m) with the
# bounded versions of scripts/requirements/lint.txt. Exits non-zero on any
# finding. FIX=1 lets ruff mend what it can.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${K7M_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/k7m}
python=$(bash "$root/scripts/python-venv.sh" "$cache/venv-lint" "$root/scripts/requirements/lint.txt")
cd "$root"
targets=(Python tests/Python tests/Docs bench/Python windows/check_qel_export.py)
if [[ ${FIX:-0} == 1 ]]; then
    "$python" -m ruff check --fix "${targets[@]}"
else
    "$python" -m ruff check "${targets[@]}"
fi
# The package as its sources stand (the extension through its stub), and
# the examples, typed as a user's script would be.
export MYPYPATH=$root/Python
"$python" -m mypy --strict --cache-dir "$cache/mypy-cache" -p k7m
"$python" -m mypy --strict --cache-dir "$cache/mypy-cache" Python/examples

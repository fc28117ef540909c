#!/usr/bin/env bash
# python-venv.sh DIR REQUIREMENTS [--fresh]: a virtual environment at DIR,
# made with the python3 first on PATH (a user's interpreter, not Debian's),
# holding the packages that REQUIREMENTS lists, from the registry. An
# environment already made from the same interpreter and the same list is
# kept; --fresh makes it anew whatever is there. Prints DIR/bin/python.
set -euo pipefail
dir=$1
requirements=$2
fresh=${3:-}
python=$(command -v python3)
stamp="$("$python" -c 'import sys; print(sys.version)' | tr -d '\n') $(sha256sum < "$requirements" | cut -c1-16)"
if [[ $fresh == --fresh || ! -x $dir/bin/python || "$(cat "$dir/.k7m-stamp" 2>/dev/null)" != "$stamp" ]]; then
    rm -rf "$dir"
    "$python" -m venv "$dir"
    "$dir/bin/python" -m pip install -q --disable-pip-version-check --upgrade "pip>=24,<27" >&2
    "$dir/bin/python" -m pip install -q --disable-pip-version-check -r "$requirements" >&2
    echo "$stamp" > "$dir/.k7m-stamp"
fi
echo "$dir/bin/python"

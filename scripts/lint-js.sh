#!/usr/bin/env bash
# Checks the viewer's JavaScript (Python/viewer) with the versions of Prettier
# (formatting) and ESLint (Python/viewer/eslint.config.js) pinned in its
# package.json and lock file; prints what is wrong and fails. With --fix,
# formats and fixes what the tools can and copies the results back.
# The tools run offline from the packages that the build installs (npm ci) in
# BUILD_DIR (default build)/Python/viewer/frontend, on the copies of the
# sources the build keeps there: node_modules never lands in the source tree.
# A build without node and npm, or without the viewer's front end, skips the
# check with a line saying so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$build/Python/viewer/frontend
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "lint-js: no build in $build: configure it first (cmake -S . -B $build)" >&2
    exit 1
fi
# Read whole before it is searched: a search that ends early would break the pipe.
known_targets=$(cmake --build "$build" --target help)
if ! grep -q '^\.\.\. k7m_viewer_packages$' <<<"$known_targets"; then
    echo "lint-js: skipped: the build in $build has no viewer front end (node and npm, QEL_BUILD_VIEWER_FRONTEND)"
    exit 0
fi
# Fresh copies of the sources and the packages of the lock file.
cmake --build "$build" --target k7m_viewer_packages > /dev/null
cd "$work"
# Paths as in the repository.
in_tree() { sed "s|$work/|Python/viewer/|g"; }
status=0
if [[ ${1:-} == --fix ]]; then
    npm exec --offline -- prettier --log-level warn --write . | in_tree || status=1
    npm exec --offline -- eslint --fix . | in_tree || status=1
    # What the tools changed goes back to the sources.
    for f in $(git -C "$root/Python/viewer" ls-files); do
        [ -f "$f" ] && ! cmp -s "$f" "$root/Python/viewer/$f" && cp "$f" "$root/Python/viewer/$f" &&
            echo "lint-js: fixed Python/viewer/$f"
    done
    exit "$status"
fi
npm exec --offline -- prettier --log-level warn --check . 2>&1 | in_tree || {
    echo "lint-js: not formatted (run bash scripts/lint-js.sh --fix)" >&2
    status=1
}
npm exec --offline -- eslint --max-warnings 0 . 2>&1 | in_tree || status=1
[ "$status" = 0 ] && echo "lint-js: the viewer's JavaScript is formatted and lint-free"
exit "$status"

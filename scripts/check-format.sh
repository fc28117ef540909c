#!/usr/bin/env bash
# Checks that every C and C++ source of the project is formatted by the pinned
# clang-format; prints the files that are not and fails. With --fix, formats them.
#   check-format.sh [--fix] [FILE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# One version for everyone: another major version formats some constructs differently.
pinned_major=14
formatter=$(command -v "clang-format-$pinned_major" || command -v clang-format || true)
if [ -z "$formatter" ] || ! "$formatter" --version | grep -q "version $pinned_major\."; then
    echo "check-format: clang-format $pinned_major is needed (Debian package clang-format-$pinned_major)" >&2
    exit 1
fi
cd "$root"
fix=0
if [[ ${1:-} == --fix ]]; then
    fix=1
    shift
fi
if [ $# -gt 0 ]; then
    # The files named (pre-commit names those of a commit), the C and C++ ones.
    mapfile -t sources < <(printf '%s\n' "$@" | grep -E '\.(cpp|hpp|h|c)$' || true)
else
    # Every C and C++ file of the tree that git tracks or does not ignore.
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
        '*.cpp' '*.hpp' '*.h' '*.c' | sort -u)
fi
[ ${#sources[@]} -gt 0 ] || exit 0
if [ "$fix" = 1 ]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi
unformatted=()
for f in "${sources[@]}"; do
    "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check-format: not formatted (run bash scripts/check-format.sh --fix):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#sources[@]} files formatted"

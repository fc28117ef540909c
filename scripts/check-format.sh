#!/usr/bin/env bash
# Checks that every C and C++ source of the project is formatted by the pinned
# clang-format; prints the files that are not and fails. With --fix, formats them.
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
dirs=()
for d in Runner Core Libraries Client Python Inspector tests bench tools fuzz windows; do
    [ -d "$d" ] && dirs+=("$d")
done
mapfile -t sources < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) 2>/dev/null | sort)
if [[ ${1:-} == --fix ]]; then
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

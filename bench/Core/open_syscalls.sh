#!/usr/bin/env bash
# Counts the read system calls the opening sequence makes on a TIRPAN-typed
# result file of about 300 arrays, and prints the bound they must stay under.
# Usage: bench/Core/open_syscalls.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: open_syscalls.sh BUILD_DIR}
bench="$build/bench/Core/bench_core"
file=$(mktemp --suffix=.qel)
trap 'rm -f "$file"' EXIT
"$bench" --write-file "$file"
"$bench" --open-once "$file"
# Only system calls on the result file itself.
strace -c -P "$file" -e trace=read,pread64,readv,preadv "$bench" --open-once "$file" 2>&1 >/dev/null

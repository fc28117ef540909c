#!/usr/bin/env bash
# check-binaries.sh OBJDUMP HEADER LIBRARY PROGRAM...: the library's export
# table holds exactly the functions that HEADER declares (C names, without
# decoration), and no binary needs a DLL of the compiler's run-time
# (libstdc++, libgcc, winpthread): they are linked in.
set -euo pipefail
objdump=$1 header=$2 library=$3
shift 3
status=0

declared=$(sed -n 's/^QEL_API [^(]*[ *]\([a-z_0-9]*\)(.*/\1/p' "$header" | sort)
exported=$("$objdump" -p "$library" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if [ -z "$declared" ] || [ "$declared" != "$exported" ]; then
    echo "export table of $library differs from $header:"
    diff <(echo "$declared") <(echo "$exported") || true
    status=1
else
    echo "$(basename "$library") exports the $(echo "$exported" | wc -l) functions of $(basename "$header")"
fi

for binary in "$library" "$@"; do
    imports=$("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p')
    runtime=$(echo "$imports" | grep -i -E '^lib(stdc\+\+|gcc|winpthread)' || true)
    if [ -n "$runtime" ]; then
        echo "$(basename "$binary") needs run-time DLLs: $runtime"
        status=1
    else
        echo "$(basename "$binary") imports only: $(echo $imports)"
    fi
done
exit $status

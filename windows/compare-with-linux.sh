#!/usr/bin/env bash
# compare-with-linux.sh LINUX_BIN WINDOWS_BIN SAMPLE_WRITER FOLDER: the sample
# files (every program type, both byte orders, version 0) read by the Linux
# and the Windows qel, each through its own runner and library, must give the
# same answers: `info --json`, `ls --long --json` and `refs` as text (Windows line
# ends and the folder taken out), every array the runner hands out as the
# same npy bytes, and the same HDF5 export in every layout, netCDF's also
# deflated (compared by h5py, dataset by dataset, attribute by attribute and
# chunk by chunk). Runs Windows programs with wine-run.sh in
# the current WINEPREFIX, each for at most QEL_WAIT seconds (300).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$1 windows_bin=$2 writer=$3 folder=$4
wait_limit=${QEL_WAIT:-300}
rm -rf "$folder"
mkdir -p "$folder/linux" "$folder/windows" "$folder/answers"
"$writer" "$folder/files" >/dev/null

bounded() {
    local status=0
    timeout "$wait_limit" "$@" || status=$?
    [ $status -ne 124 ] || echo "gave up after $wait_limit s waiting for: $*" >&2
    return $status
}
linux_qel() { bounded "$linux_bin/qel" "$@"; }
windows_qel() { bounded "$here/wine-run.sh" "$WINEPREFIX" "$windows_bin/qel.exe" "$@"; }

# Both answers of one command into FOLDER/answers/NAME.{linux,windows}, then
# compared; text answers lose the CR of CR LF and the path of the file.
compare() {  # name text|bytes arguments... (FILE stands for the sample)
    local name=$1 kind=$2 side
    shift 2
    for side in linux windows; do
        local args=("${@//FILE/$folder/$side/$sample}")
        if [ "$kind" = text ]; then
            "${side}_qel" "${args[@]}" | tr -d '\r' | sed "s#$folder/$side/##g" \
                >"$folder/answers/$name.$side"
        else
            "${side}_qel" "${args[@]}" >"$folder/answers/$name.$side"
        fi
    done
    if ! cmp -s "$folder/answers/$name.linux" "$folder/answers/$name.windows"; then
        echo "Linux and Windows answers differ: qel $*  ($sample)"
        diff <(od -c "$folder/answers/$name.linux") <(od -c "$folder/answers/$name.windows") |
            head -20
        exit 1
    fi
}

for path in "$folder"/files/*.qel; do
    sample=$(basename "$path")
    # Opening may convert a file in place: each side reads its own copy.
    cp "$path" "$folder/linux/$sample"
    cp "$path" "$folder/windows/$sample"
    compare "$sample.info" text info --json FILE
    compare "$sample.ls" text ls --long --json FILE
    # The reference set, under a base URL so that neither side's path is in it.
    compare "$sample.refs" text refs FILE --target-url https://data.example/runs/
    # Every array of an element type the runner hands out, with elements.
    numbers=$(sed -n 's/.*"qel_number":\([0-9]*\),.*"type":\([123]\),"count":\([1-9][0-9]*\),.*/\1/p' \
        "$folder/answers/$sample.ls.linux")
    [ -n "$numbers" ] || { echo "no array to compare on $sample"; exit 1; }
    for n in $numbers; do
        compare "$sample.$n.npy" bytes dump FILE "$n" --format npy
    done
    # The export in each layout, and netCDF's compressed by deflate.
    for layout in groups netcdf netcdf-deflate; do
        args=(--layout "${layout%-deflate}")
        [ "$layout" = "${layout%-deflate}" ] || args+=(--deflate 4)
        for side in linux windows; do
            "${side}_qel" export "$folder/$side/$sample" \
                "$folder/answers/$sample.$layout.$side.h5" "${args[@]}" --quiet
        done
        /usr/bin/python3 "$here/compare_exports.py" "$folder/answers/$sample.$layout.linux.h5" \
            "$folder/answers/$sample.$layout.windows.h5" >/dev/null
    done
    echo "same answers on Linux and Windows: $sample (info, ls, refs, $(echo $numbers | wc -w) arrays" \
         "and the HDF5 export in every layout)"
done

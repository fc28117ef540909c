#!/usr/bin/env bash
# installer-test.sh BUILD FRESH_PREFIX: the Windows packages of the cross build
# in BUILD as a Windows user meets them, under Wine, in a copy of the fresh
# prefix FRESH_PREFIX (one that never saw k7m):
#  - cpack makes the NSIS installer and the ZIP;
#  - a silent per-machine install adding the programs to PATH; the installed
#    files are the ZIP's, byte for byte (the uninstaller aside);
#  - the version resources of the programs and the DLL, read back;
#  - the shared folder exists; its access list is the one the installer
#    hands to the system, which took it (else the installer exits with 4);
#    Wine keeps no access lists: what it shows of the folder is printed, not
#    compared;
#  - the installed qel.exe's info and export of a sample file;
#  - a MinGW program configured with find_package(k7m) against the installed
#    tree, whose client starts the installed runner, and a C program on the
#    DLL that PATH now leads to;
#  - the same installer run again upgrades in place: same folder, one PATH
#    entry, the same files;
#  - a per-user install (/CurrentUser) and its uninstall;
#  - a silent uninstall, after which the prefix holds no file, folder,
#    registry key or value that it did not hold before (prefix_state.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
fresh=$2
started=$SECONDS
work=$build/installer-test
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "installer-test.sh: $*" >&2
    exit 1
}

(cd "$build" && cpack -G "NSIS;ZIP" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/k7m-$version-win64.exe
zip=$build/k7m-$version-win64.zip
[ -f "$installer" ] && [ -f "$zip" ] || fail "cpack made no $installer and $zip"
packaged=$SECONDS

prefix=$work/prefix
cp -a "$fresh" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine_run() { "$here/wine-run.sh" "$prefix" "$@"; }
probe=$build/windows/k7m_install_probe.exe
folder='C:\Program Files\k7m'
drive_folder="$prefix/drive_c/Program Files/k7m"
machine_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\k7m'
reg_value() {  # KEY NAME: the value's data, empty when there is none
    wine_run reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 \{4\}REG_[A-Z_]* \{4\}//p"
}
count_entries() {  # PATH ENTRY: how often ENTRY is one of PATH's entries
    tr ';' '\n' <<<"$1" | grep -c -i -x -F "$2" || true
}
# The files of an install or an unpacked ZIP, with their hashes.
listing() { (cd "$1" && find . -type f ! -name Uninstall.exe -print0 | sort -z | xargs -0 sha256sum); }

# ---- per-machine install ------------------------------------------------
path_before=$(reg_value "$machine_environment" Path)
wine_run "$installer" /S /AddToPath=yes || fail "the silent install failed ($?)"
[ -f "$drive_folder/Uninstall.exe" ] || fail "nothing installed in $folder"
[ "$(reg_value "HKLM\\$uninstall_key" InstallLocation)" = "$folder" ] ||
    fail "no uninstall key naming $folder"
path_installed=$(reg_value "$machine_environment" Path)
[ "$(count_entries "$path_installed" "$folder\\bin")" = 1 ] ||
    fail "PATH does not name $folder\\bin once: $path_installed"

mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$zip")
listing "$drive_folder" >"$work/installed.txt"
listing "$work/zip/k7m-$version-win64" >"$work/zipped.txt"
diff "$work/zipped.txt" "$work/installed.txt" || fail "the ZIP and the install differ"
for file in k7m_runner.exe qelutility_mod.dll qel.exe; do
    [ -f "$drive_folder/bin/$file" ] || fail "bin\\$file is not installed"
done
echo "installed $(wc -l <"$work/installed.txt") files, the ZIP's"

# Version resources as Windows reads them.
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
wine_run "$probe" version "$folder\\bin\\k7m_runner.exe" "$folder\\bin\\qelutility_mod.dll" \
    "$folder\\bin\\qel.exe" | tr -d '\r' >"$work/versions.txt"
for file in k7m_runner.exe qelutility_mod.dll qel.exe; do
    for expected in "ProductName=k7m" "ProductVersion=$version" "FileVersion=$version" \
                    "LegalCopyright=$copyright" "OriginalFilename=$file"; do
        grep -q -x -F "$folder\\bin\\$file: $expected" "$work/versions.txt" ||
            fail "$file: no $expected in its version resource: $(cat "$work/versions.txt")"
    done
done
echo "version resources: k7m $version, $copyright"

# The shared folder. Its list, as the installer's script hands it to the
# system, read by the system; then what Wine shows of the folder.
shared='C:\ProgramData\Veltra\temp'
[ -d "$prefix/drive_c/ProgramData/Veltra/temp" ] || fail "no shared folder $shared"
script=$build/_CPack_Packages/win64/NSIS/project.nsi
list=$(sed -n 's/^!define SHARED_LIST "\(.*\)"$/\1/p' "$script")
owner=$(sed -n 's/^!define SHARED_OWNER "\(.*\)"$/\1/p' "$script")
expected='O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;FA;;;CO)(A;;0x100022;;;BU)'
described=$(wine_run "$probe" describe "$owner$list" | tr -d '\r')
[ "$described" = "$expected" ] || fail "the shared folder's list is $described, not $expected"
echo "shared folder $shared: list $described"
echo "  as Wine shows it (Wine keeps no access lists): $(wine_run "$probe" access "$shared" | tr -d '\r')"

# ---- the installed programs and a consumer of the installed tree ----------
samples=$work/samples
wine_run "$build/tools/sample_files/qel_sample_files.exe" "$samples" >/dev/null
sample=$samples/lantor.qel
wine_run "$drive_folder/bin/qel.exe" info "$sample" | tr -d '\r' >"$work/info.txt"
grep -q -E '^Program: +LANTOR$' "$work/info.txt" || fail "qel.exe info: $(cat "$work/info.txt")"
if grep -q '^QEL_HDF5_MINGW_PREFIX:PATH=.' "$build/CMakeCache.txt"; then
    /usr/bin/python3 "$here/check_qel_export.py" "$here/wine-run.sh" "$prefix" \
        "$drive_folder/bin/qel.exe" "$sample"
    echo "qel.exe info and export of $(basename "$sample") from $folder\\bin"
else
    echo "qel.exe info of $(basename "$sample") from $folder\\bin (this build has no export)"
fi

consumer=$work/consumer
cmake -S "$root/tests/Install/consumers" -B "$consumer" \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$drive_folder" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH \
    -DK7M_REQUIRED_VERSION="$version" >"$work/consumer.log" ||
    { cat "$work/consumer.log"; fail "the consumer does not configure"; }
grep -q "k7m_DIR:PATH=$drive_folder/lib/cmake/k7m" "$consumer/CMakeCache.txt" ||
    fail "find_package(k7m) found another k7m: $(grep k7m_DIR "$consumer/CMakeCache.txt")"
cmake --build "$consumer" -j "${JOBS:-$(nproc)}" >>"$work/consumer.log" ||
    { cat "$work/consumer.log"; fail "the consumer does not build"; }
# An array past the data manager's own, pulled through the shared folder: its
# number, type and count as the installed qel lists them.
array=$(wine_run "$drive_folder/bin/qel.exe" ls --long --json "$sample" | /usr/bin/python3 -c '
import json, sys
entry = next(e for e in json.load(sys.stdin)["arrays"] if e["qel_number"] > 103 and e["type"] in (1, 2, 3))
print(entry["qel_number"], entry["type"], entry["count"])')
wine_run "$consumer/read_file.exe" "$folder\\bin\\k7m_runner.exe" "$sample" "${array%% *}" |
    tr -d '\r' >"$work/read_file.txt" || fail "read_file failed: $(cat "$work/read_file.txt")"
for expected in "version $version" "library $folder\\bin\\qelutility_mod.dll" \
                "program LANTOR"; do
    grep -q -x -F "$expected" "$work/read_file.txt" ||
        fail "read_file: no \"$expected\": $(cat "$work/read_file.txt")"
done
grep -q -E "^array $array [0-9a-f]+\$" "$work/read_file.txt" ||
    fail "read_file did not read array $array: $(grep '^array' "$work/read_file.txt")"
# Outside the installed folder, the DLL is found through PATH.
wine_run "$consumer/program_type.exe" "$sample" | tr -d '\r' >"$work/program_type.txt"
grep -q -x -F "program 1" "$work/program_type.txt" && grep -q -x -F "status 0" "$work/program_type.txt" ||
    fail "program_type: $(cat "$work/program_type.txt")"
echo "find_package(k7m) consumer built; its client ran $folder\\bin\\k7m_runner.exe on $(basename "$sample")"

# ---- upgrade in place: the installer run again over its install ----------
wine_run "$installer" /S || fail "the second install failed ($?)"
[ "$(count_entries "$(reg_value "$machine_environment" Path)" "$folder\\bin")" = 1 ] ||
    fail "after the upgrade PATH does not name $folder\\bin once"
listing "$drive_folder" | diff "$work/installed.txt" - || fail "the upgrade left other files"
echo "upgraded in place: the same files, one PATH entry"

# ---- per-user install -----------------------------------------------------
wine_run "$installer" /S /CurrentUser /AddToPath=yes || fail "the per-user install failed ($?)"
user_folder=$(reg_value "HKCU\\$uninstall_key" InstallLocation)
case $user_folder in
    *'\AppData\Local\Programs\k7m') ;;
    *) fail "the per-user install went to \"$user_folder\"" ;;
esac
[ "$(count_entries "$(reg_value 'HKCU\Environment' Path)" "$user_folder\\bin")" = 1 ] ||
    fail "the user's PATH does not name $user_folder\\bin"
wait_for_uninstall() {  # ROOT: the uninstaller runs from a copy of itself; wait for its end
    for _ in $(seq 300); do
        reg_value "$1\\$uninstall_key" InstallLocation | grep -q . || return 0
        sleep 0.2
    done
    fail "the uninstaller did not finish in 60 s"
}
wine_run "$user_folder\\Uninstall.exe" /S || fail "the per-user uninstall failed ($?)"
wait_for_uninstall HKCU
reg_value 'HKCU\Environment' Path | grep -q . && fail "the user's PATH stayed after the uninstall"
echo "per-user install in $user_folder and its uninstall"

# ---- uninstall --------------------------------------------------------------
wine_run "$folder\\Uninstall.exe" /S || fail "the silent uninstall failed ($?)"
wait_for_uninstall HKLM
[ "$(reg_value "$machine_environment" Path)" = "$path_before" ] ||
    fail "PATH after the uninstall: $(reg_value "$machine_environment" Path)"
# The wineserver's end saves the registry to the prefix's files.
wineserver -k
wineserver -w
/usr/bin/python3 "$here/prefix_state.py" "$fresh" "$prefix" || fail "the uninstall left the above"
echo "uninstalled: the prefix holds what it held before"
echo "installer-test.sh: packages $((packaged - started)) s, tests $((SECONDS - packaged)) s"

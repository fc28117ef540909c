"""prefix_state.py BEFORE AFTER: what differs between two Wine prefixes, the
fresh one an install started from and the same prefix after the uninstall:
files and folders under drive_c, and the registry's keys and values (Wine's
system.reg, user.reg and userdef.reg, saved when its wineserver ends). Prints
every difference that is not the system's own and exits 1 when there is one.

The system's own, left out, each for its reason:
- the user's temporary folder, where an uninstaller runs from a copy of
  itself that Windows removes at the next restart, and the value
  PendingFileRenameOperations that asks for that removal (only when it names
  nothing but that folder);
- Wine's display driver keys (Control\\Video, DriverDateData), written anew
  whenever Wine starts without a display."""
import os
import re
import sys
from pathlib import Path

REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")
SYSTEM_FILES = re.compile(r"^drive_c/users/[^/]+/(Temp|AppData/Local/Temp)(/|$)")
SYSTEM_KEYS = re.compile(r"^System\\\\CurrentControlSet\\\\Control\\\\Video(\\\\|$)", re.I)
SYSTEM_VALUES = {"DriverDateData"}
PENDING = "PendingFileRenameOperations"
TEMP_PATH = re.compile(r"^(\\\?\?\\)?C:\\users\\[^\\]+\\Temp\\", re.I)


def files(prefix):
    """Every file and folder under drive_c, links not followed (Wine links the
    user's folders to the home folder)."""
    found = set()
    for folder, names, files_here in os.walk(prefix / "drive_c"):
        for name in names + files_here:
            path = str((Path(folder) / name).relative_to(prefix))
            if not SYSTEM_FILES.match(path):
                found.add(path)
    return found


def registry(path):
    """{key: {value name: value text}} of one of Wine's registry files."""
    keys, key, pending = {}, None, ""
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if pending:
            line, pending = pending + line.strip(), ""
        if line.endswith("\\") and not line.startswith("["):
            pending = line[:-1]
            continue
        if line.startswith("["):
            key = line[1:line.rindex("]")]
            keys[key] = {}
        elif key is not None and line and not line.startswith(("#", ";")):
            name, _, value = line.partition("=")
            keys[key][name.strip('"')] = value
    return keys


def pending_paths(value):
    """The paths of a REG_MULTI_SZ value as Wine writes it: str(7):"..." with
    backslash escapes (\\0 between the texts), or hex(7):... in UTF-16."""
    if value.startswith("hex(7):"):
        text = bytes(int(b, 16) for b in value[7:].split(",") if b).decode("utf-16-le")
    elif value.startswith('str(7):"') and value.endswith('"'):
        text = re.sub(r"\\(.)", lambda m: "\0" if m[1] == "0" else m[1], value[8:-1])
    else:
        return [value]  # not a list of paths: never the system's own
    return [p for p in text.split("\0") if p]


def system_value(key, name, value):
    if name in SYSTEM_VALUES:
        return True
    return (name == PENDING and key.lower().endswith("session manager") and
            all(TEMP_PATH.match(p) for p in pending_paths(value)))


def registry_differences(before, after):
    found = []
    for key in sorted(set(before) | set(after)):
        if SYSTEM_KEYS.match(key):
            continue
        if key not in after:
            found.append(f"key removed: [{key}]")
            continue
        if key not in before:
            found.append(f"key added: [{key}]")
            continue
        old, new = before[key], after[key]
        for name in sorted(set(old) | set(new)):
            if old.get(name) != new.get(name) and not system_value(key, name, new.get(name, "")):
                found.append(f"[{key}] {name}: {old.get(name)} -> {new.get(name)}")
    return found


def main(before, after):
    differences = [f"file added: {p}" for p in sorted(files(after) - files(before))]
    differences += [f"file removed: {p}" for p in sorted(files(before) - files(after))]
    for name in REGISTRY_FILES:
        differences += [f"{name}: {d}" for d in
                        registry_differences(registry(before / name), registry(after / name))]
    for line in differences:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2])))

#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) over every C++ source of the
project that a build compiles, and fails when one has a finding:

    python3 scripts/tidy.py [--build DIR] [--jobs N] [--fix] [FILE...]

The sources are those of the build's compile database (BUILD_DIR or build/,
configured by CMake, which writes it) that git tracks; FILE... limits the run
to those. A source found clean is remembered in a cache (K7M_TIDY_CACHE, or
clang-tidy under K7M_CACHE_DIR, whose default is k7m under XDG_CACHE_HOME or
~/.cache, as the other scripts take it) under a hash of what
clang-tidy would see: its version, the .clang-tidy files, the compile command
and the preprocessed source with its comments (so that a NOLINT counts), the
checkout's own path taken out so that any clone of the same tree finds it.
Only sources whose hash is new are checked again. --fix applies clang-tidy's
fixes, one source at a time. Entries unused for 30 days are removed.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import time
from pathlib import Path
from typing import Any

# One entry of a compile database.
Entry = dict[str, Any]

ROOT = Path(__file__).resolve().parent.parent
TIDY = "clang-tidy-14"
CLANG = "clang++-14"
CLANG_C = "clang-14"
# The compile database is GCC's: its options that clang refuses are left out,
# the warning options clang does not know are no finding, and compiler
# warnings stay warnings (the build's own -Werror passes judge them).
GCC_ONLY = ("-fvect-cost-model=",)
EXTRA_ARGS = ["-Wno-unknown-warning-option", "-Wno-error"]
UNUSED_DAYS = 30


def cache_dir() -> Path:
    if "K7M_TIDY_CACHE" in os.environ:
        return Path(os.environ["K7M_TIDY_CACHE"])
    # The scripts' cache folder, taken as the shell scripts take it (an empty
    # variable counts as unset).
    xdg = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    base = os.environ.get("K7M_CACHE_DIR") or str(Path(xdg) / "k7m")
    return Path(base) / "clang-tidy"


def tracked_sources() -> set[Path]:
    listed = subprocess.run(
        ["git", "ls-files", "-z", "*.cpp", "*.cc", "*.c"],
        cwd=ROOT, check=True, capture_output=True, text=True,
    ).stdout
    return {ROOT / name for name in listed.split("\0") if name}


def configuration_key() -> bytes:
    """What every result depends on: the tool's version, its check files and
    its arguments."""
    version = subprocess.run([TIDY, "--version"], check=True, capture_output=True).stdout
    configs = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", ".clang-tidy", "**/.clang-tidy"],
        cwd=ROOT, check=True, capture_output=True, text=True,
    ).stdout
    digest = hashlib.sha256(version)
    for name in sorted(n for n in configs.split("\0") if n):
        digest.update(name.encode() + b"\0" + (ROOT / name).read_bytes())
    digest.update(json.dumps(EXTRA_ARGS).encode())
    return digest.digest()


def compile_arguments(entry: Entry) -> list[str]:
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    return [a for a in arguments if not a.startswith(GCC_ONLY)]


def preprocessor_arguments(arguments: list[str], source: str) -> list[str]:
    """The compile command as clang's preprocessor, output to stdout, with comments."""
    kept = [CLANG_C if source.endswith(".c") else CLANG]
    skip = False
    for argument in arguments[1:]:
        if skip:
            skip = False
        elif argument == "-o":
            skip = True
        elif argument not in ("-c", source):
            kept.append(argument)
    return kept + EXTRA_ARGS + ["-E", "-C", source]


class Checker:
    def __init__(self, build: Path, database: Path, fix: bool):
        self.database = database
        self.fix = fix
        self.cache = cache_dir()
        # Longest first: the build folder usually lies inside the checkout.
        self.replacements = sorted(
            [(str(build).encode(), b"<build>"), (str(ROOT).encode(), b"<root>")],
            key=lambda pair: len(pair[0]), reverse=True,
        )
        self.key = configuration_key()

    def neutral(self, data: bytes) -> bytes:
        for path, marker in self.replacements:
            data = data.replace(path, marker)
        return data

    def fingerprint(self, entry: Entry) -> str | None:
        arguments = compile_arguments(entry)
        result = subprocess.run(
            preprocessor_arguments(arguments, entry["file"]),
            cwd=entry["directory"], capture_output=True,
        )
        if result.returncode != 0:
            return None  # clang-tidy will say why
        digest = hashlib.sha256(self.key)
        digest.update(self.neutral(json.dumps(arguments).encode()))
        digest.update(self.neutral(result.stdout))
        return digest.hexdigest()

    def check(self, entry: Entry) -> tuple[str, str]:
        """One source: 'cached', 'clean' or 'findings', and clang-tidy's output."""
        source = entry["file"]
        fingerprint = self.fingerprint(entry)
        mark = self.cache / fingerprint[:2] / fingerprint if fingerprint else None
        if mark and mark.exists():
            mark.touch()
            return "cached", ""
        command = [TIDY, "--quiet", f"-p={self.database}", f"--header-filter=^{ROOT}/"]
        command += [f"--extra-arg={a}" for a in EXTRA_ARGS]
        if self.fix:
            command.append("--fix")
        result = subprocess.run(command + [source], capture_output=True, text=True)
        output = (result.stdout + result.stderr).strip()
        # Lines such as "N warnings generated." say nothing of this project.
        output = "\n".join(line for line in output.splitlines() if not line.endswith(" generated."))
        if result.returncode != 0 or "warning:" in output or "error:" in output:
            return "findings", output
        if mark:
            mark.parent.mkdir(parents=True, exist_ok=True)
            mark.touch()
        return "clean", output

    def prune(self) -> None:
        limit = time.time() - UNUSED_DAYS * 86400
        for mark in self.cache.glob("??/*"):
            if mark.stat().st_mtime < limit:
                mark.unlink(missing_ok=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=Path(os.environ.get("BUILD_DIR", ROOT / "build")))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--fix", action="store_true")
    parser.add_argument("files", nargs="*", type=Path)
    args = parser.parse_args()
    if shutil.which(TIDY) is None or shutil.which(CLANG) is None:
        print(f"tidy: {TIDY} and {CLANG} are needed (Debian: clang-tidy-14, clang-14)", file=sys.stderr)
        return 1
    build = args.build.resolve()
    database = build / "compile_commands.json"
    if not database.exists():
        print(f"tidy: no {database}: configure and build there first", file=sys.stderr)
        return 1
    wanted = tracked_sources()
    if args.files:
        wanted &= {f.resolve() for f in args.files}
    entries: dict[str, Entry] = {}
    for entry in json.loads(database.read_text()):
        # A source compiled by two targets is checked once.
        if Path(entry["file"]).resolve() in wanted:
            entries.setdefault(entry["file"], entry)
    # clang-tidy reads the commands as clang takes them, from a folder of their own.
    clang_database = build / "tidy"
    clang_database.mkdir(exist_ok=True)
    cleaned = [dict(e, arguments=compile_arguments(e)) for e in entries.values()]
    for entry in cleaned:
        entry.pop("command", None)
    (clang_database / "compile_commands.json").write_text(json.dumps(cleaned, indent=1))
    checker = Checker(build, clang_database, args.fix)
    started = time.monotonic()
    jobs = 1 if args.fix else max(1, args.jobs)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = dict(zip(entries, pool.map(checker.check, entries.values()), strict=True))
    counts = {"cached": 0, "clean": 0, "findings": 0}
    for source, (state, output) in sorted(results.items()):
        counts[state] += 1
        if state == "findings":
            print(f"--- {os.path.relpath(source, ROOT)}\n{output}\n")
    checker.prune()
    print(
        f"tidy: {len(results)} sources, {counts['cached']} known clean from the cache,"
        f" {counts['clean']} checked clean, {counts['findings']} with findings"
        f" ({time.monotonic() - started:.0f} s, {jobs} jobs)"
    )
    return 1 if counts["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())

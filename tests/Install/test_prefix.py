"""An install under a temporary prefix as other people's builds and a user
meet it: programs built against it from outside the tree with find_package
and with pkg-config, the installed qel and the installed Python package, each
with only the prefix on its paths."""
import hashlib
import importlib.util
import json
import os
import pathlib
import shlex
import shutil
import subprocess

import pytest
from conftest import SAMPLE_PROGRAMS, qel_info, required, run, user_environment


def test_library_is_versioned_with_its_links(build, prefix):
    libdir = prefix / build.libdir
    real = libdir / f"libqelutility_mod.so.{build.version}"
    assert real.is_file() and not real.is_symlink()
    for link, target in [(build.library_link, real.name), ("libqelutility_mod.so", build.library_link)]:
        assert os.readlink(libdir / link) == target
    dynamic = run(["readelf", "-d", real]).stdout
    assert f"Library soname: [{build.library_link}]" in dynamic


def test_installed_runner_loads_the_library_of_its_prefix(build, prefix, elsewhere):
    loaded = run(["ldd", prefix / "bin" / "k7m_runner"], env=user_environment(), cwd=elsewhere).stdout
    line = next(l for l in loaded.splitlines() if build.library_link in l)
    found = line.split("=>")[1].split("(")[0].strip()
    assert os.path.realpath(found) == os.path.realpath(prefix / build.libdir / build.library_link)


def test_installed_text_files_name_no_build_or_source_folder(build, prefix):
    """Relocatable: config files, scripts and modules hold no path of this machine's build."""
    leaks = []
    for path in sorted(p for p in prefix.rglob("*") if p.is_file() and not p.is_symlink()):
        content = path.read_bytes()
        if content.startswith((b"\x7fELF", b"!<arch>\n")):
            continue  # object code, whose debugging data names its sources
        for folder in (build.dir, build.source_dir):
            if str(folder).encode() in content:
                leaks.append(f"{path.relative_to(prefix)} names {folder}")
    assert leaks == []


@pytest.fixture(scope="module")
def find_package_consumers(build, prefix, tmp_path_factory):
    """The consumer programs configured and built with find_package(k7m CONFIG)."""
    out = tmp_path_factory.mktemp("find_package")
    run([build.cmake, "-S", build.consumers, "-B", out, f"-DCMAKE_PREFIX_PATH={prefix}",
         f"-DK7M_REQUIRED_VERSION={build.version}"], env=user_environment())
    run([build.cmake, "--build", out], env=user_environment())
    return out


@pytest.fixture(scope="module")
def pkg_config_consumer(build, prefix, tmp_path_factory):
    """program_type.c compiled and linked with what pkg-config says."""
    env = user_environment(PKG_CONFIG_PATH=prefix / build.libdir / "pkgconfig")
    assert run(["pkg-config", "--modversion", "qelutility_mod"], env=env).stdout.strip() == build.version
    flags = run(["pkg-config", "--cflags", "--libs", "qelutility_mod"], env=env).stdout
    program = tmp_path_factory.mktemp("pkg_config") / "program_type"
    run(["cc", "-std=c99", "-Wall", "-Werror", build.consumers / "program_type.c", "-o", program,
         *shlex.split(flags)], env=env)
    return program


def facts(output):
    """The 'key value' lines a consumer prints."""
    return dict(line.split(" ", 1) for line in output.splitlines() if " " in line)


def test_find_package_consumers_open_samples(build, prefix, samples, find_package_consumers, elsewhere):
    env = user_environment(prefix)
    runner = prefix / "bin" / "k7m_runner"
    for sample, (code, name) in SAMPLE_PROGRAMS.items():
        info = qel_info("qel", samples / sample, env, elsewhere)
        direct = facts(run([find_package_consumers / "program_type", samples / sample],
                           env=env, cwd=elsewhere).stdout)
        assert (direct["program"], direct["maxarrs"], direct["status"]) == \
            (str(code), str(info["highest_qel_number"]), "0"), sample
        _, seen = read_file(find_package_consumers, runner, samples / sample, [], env, elsewhere)
        assert (seen["version"], seen["program"], seen["library"]) == (
            build.version, name, str(prefix / build.libdir / build.library_link)), sample
        assert info["program"] == name


def test_consumer_finds_the_runner_of_the_tree_it_was_built_against(build, prefix, samples,
                                                                    find_package_consumers,
                                                                    elsewhere):
    # Nothing on PATH, no K7M_RUNNER: the prefix the CMake package was found in,
    # not the one k7m was configured with.
    env = user_environment()
    env.pop("K7M_RUNNER", None)
    status, seen = read_file(find_package_consumers, "-", samples / "tirpan.qel", [], env,
                             elsewhere)
    assert status == 0, seen
    assert (seen["runner"], seen["program"]) == (str(prefix / "bin" / "k7m_runner"),
                                                 "MERVIK/TIRPAN")


def test_strict_consumer_keeps_the_option_defaults(find_package_consumers, elsewhere):
    # Built with -Wall -Wextra -Wpedantic -Werror and more (consumers/CMakeLists.txt):
    # that it exists says the installed headers do not warn.
    out = facts(run([find_package_consumers / "strict_headers"], env=user_environment(),
                    cwd=elsewhere).stdout)
    assert out == {"runner": "runner", "library": "", "timeout": "1500", "check_interrupt": "empty",
                   "reuse_runner": "1", "variable": "TNPRES real 0", "layout": "2 0"}


def test_pkg_config_consumer_opens_samples(build, prefix, samples, pkg_config_consumer, elsewhere):
    # Outside the system's library folders, the loader is told where the prefix's library is.
    env = user_environment(prefix, LD_LIBRARY_PATH=prefix / build.libdir)
    for sample, (code, _) in SAMPLE_PROGRAMS.items():
        out = facts(run([pkg_config_consumer, samples / sample], env=env, cwd=elsewhere).stdout)
        assert (out["program"], out["status"]) == (str(code), "0"), sample


def read_file(consumers, runner, path, numbers, env, cwd):
    """What the client-library consumer read of `path`: facts, lists,
    QEL-number lists by name, and per number its info and array (or the
    error that came instead)."""
    out = run([consumers / "read_file", runner, path, *map(str, numbers)], env=env, cwd=cwd,
              check=False)
    seen = {"lists": {}, "qelnums": {}, "info": {}, "array": {}}
    for line in out.stdout.splitlines():
        key, _, value = line.partition(" ")
        if key in ("header", "geomname", "resname", "arrnam"):
            seen["lists"].setdefault(key, []).append(value)
        elif key == "qelnums":
            name, *numbers = value.split(" ")
            seen["qelnums"][name] = [int(n) for n in numbers]
        elif key in ("info", "array"):
            number, *rest = value.split(" ")
            seen[key][int(number)] = rest
        else:
            seen[key] = value
    return out.returncode, seen


def expected_array(entry, info):
    """What File.array gives for a number whose pull the corpus describes."""
    if entry is not None:
        return [str(entry["type"]), str(entry["count"])]
    if info == ["none"]:
        return ["NoSuchArrayError"]
    if info[0] in ("4", "5"):
        return ["UnreadableArrayError", info[0]]
    return [info[0], "0", ""]  # an empty array of a delivered type


def test_consumers_answer_as_the_corpus_expects(build, prefix, find_package_consumers, elsewhere,
                                                tmp_path):
    corpus = pathlib.Path(required("QEL_CORPUS_DIR"))
    if not corpus.is_dir():
        pytest.skip(f"reference corpus folder {corpus} is absent")
    env = user_environment(prefix)
    runner = prefix / "bin" / "k7m_runner"
    for case in sorted(p for p in corpus.iterdir() if (p / "expected.json").is_file()):
        expected = json.loads((case / "expected.json").read_text())
        result = tmp_path / f"{case.name}.qel"  # a copy: opening some files rewrites them
        shutil.copyfile(case / expected["file"], result)
        direct = facts(run([find_package_consumers / "program_type", result], env=env, cwd=elsewhere).stdout)
        assert direct["maxarrs"] == str(expected["maxarrs"]), case.name
        numbers = sorted(int(n) for n in expected["pull_n"])
        status, seen = read_file(find_package_consumers, runner, result, numbers, env, elsewhere)
        if expected["timestamp"] == "" or expected["maxarrs"] <= 0:
            assert (status, seen["error"]) == (3, "NotQelError"), case.name
            continue
        assert status == 0, (case.name, seen)
        assert (seen["program"], seen["timestamp"], int(seen["maxarrs"])) == (
            expected["program"], expected["timestamp"], expected["maxarrs"]), case.name
        for key, corpus_key in [("header", "header"), ("geomname", "geomnames"),
                                ("resname", "resnames"), ("arrnam", "arrnams")]:
            assert seen["lists"].get(key, []) == expected[corpus_key], (case.name, key)
        for name, numbers_of_name in expected["qelnums"].items():
            if name in seen["qelnums"]:
                assert seen["qelnums"][name] == numbers_of_name, (case.name, name)
        for number in numbers:
            entry, got = expected["pull_n"][str(number)], seen["array"][number]
            assert got[:2] == expected_array(entry, seen["info"][number])[:2], (case.name, number)
            if entry is not None:
                assert seen["info"][number] == got[:2], (case.name, number)
                assert hashlib.sha256(bytes.fromhex(got[2])).hexdigest() == entry["sha256"], \
                    (case.name, number)


def test_find_package_refuses_another_major_version(build, prefix, tmp_path):
    major = int(build.version.split(".")[0])
    for requested in [str(major + 1), *([f"{major - 1}.9"] if major > 0 else [])]:
        done = subprocess.run(
            [build.cmake, "-S", build.consumers, "-B", tmp_path / requested,
             f"-DCMAKE_PREFIX_PATH={prefix}", f"-DK7M_REQUIRED_VERSION={requested}"],
            capture_output=True, text=True, env=user_environment(), timeout=300)
        assert done.returncode != 0, requested
        assert build.version in done.stderr, done.stderr


def test_installed_qel_runs_from_path(build, prefix, samples, elsewhere):
    env = user_environment(prefix)
    assert run(["qel", "--version"], env=env, cwd=elsewhere).stdout.strip() == f"qel {build.version}"
    text = run(["qel", "info", samples / "tirpan.qel"], env=env, cwd=elsewhere).stdout
    assert SAMPLE_PROGRAMS["tirpan.qel"][1] in text


def test_installed_python_package_opens_a_sample(build, prefix, samples, elsewhere):
    if not build.pythondir:
        pytest.skip("this build makes no Python package")
    site = prefix / build.pythondir
    assert not (site / "k7m" / "_build_config.py").exists()
    script = ("import sys, k7m\n"
              "from k7m import _locate\n"
              "print(k7m.__file__, k7m.__version__, *_locate.runner_and_library(), sep='\\n')\n"
              "with k7m.open(sys.argv[1]) as f:\n"
              "    print(f.program, f.maxarrs, sep='\\n')\n")
    env = user_environment(prefix, PYTHONPATH=site, PYTHONDONTWRITEBYTECODE=1)
    sample = samples / "lantor.qel"
    out = run(["/usr/bin/python3", "-c", script, sample], env=env, cwd=elsewhere).stdout.splitlines()
    highest = qel_info("qel", sample, env, elsewhere)["highest_qel_number"]
    assert out == [str(site / "k7m" / "__init__.py"), build.version, str(prefix / "bin" / "k7m_runner"),
                   str(prefix / build.libdir / build.library_link), SAMPLE_PROGRAMS["lantor.qel"][1],
                   str(highest)]


def test_installed_package_registers_the_xarray_backend(build, prefix, samples, elsewhere):
    if not build.pythondir:
        pytest.skip("this build makes no Python package")
    if importlib.util.find_spec("xarray") is None:
        pytest.fail("xarray is not installed (scripts/install-deps.sh installs it)")
    site = prefix / build.pythondir
    script = ("import sys, xarray\n"
              "with xarray.open_dataset(sys.argv[1]) as ds:\n"  # no engine: found by the suffix
              "    print(ds.attrs['program'])\n")
    env = user_environment(prefix, PYTHONPATH=site, PYTHONDONTWRITEBYTECODE=1)
    sample = samples / "lantor.qel"
    out = run(["/usr/bin/python3", "-c", script, sample], env=env, cwd=elsewhere).stdout
    assert out.strip() == SAMPLE_PROGRAMS["lantor.qel"][1]

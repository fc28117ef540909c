"""The Debian package that `cpack -G DEB` makes from the build: its fields,
its dependencies and its files; and, where this machine allows it, the
package installed with apt, used, and removed again without a trace."""
import contextlib
import fcntl
import os
import shutil
import subprocess

import pytest
from conftest import SAMPLE_PROGRAMS, run, user_environment

PACKAGE = "k7m"


@pytest.fixture(scope="module")
def deb(build, tmp_path_factory):
    out = tmp_path_factory.mktemp("deb")
    run([build.cpack, "-G", "DEB", "--config", build.dir / "CPackConfig.cmake", "-B", out],
        cwd=build.dir)
    made = sorted(out.glob("*.deb"))
    assert len(made) == 1, made
    return made[0]


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def depended_on(deb):
    """Package names of the Depends field, alternatives and versions left out."""
    names = set()
    for entry in field(deb, "Depends").split(","):
        for alternative in entry.split("|"):
            names.add(alternative.split("(")[0].strip())
    return names


def owner_of(library):
    """The installed package that holds a shared library of this name."""
    out = subprocess.run(["dpkg-query", "--search", f"*/{library}"], capture_output=True,
                         text=True).stdout
    owners = {line.split(":")[0] for line in out.splitlines() if line.rstrip().endswith(f"/{library}")}
    return owners


def test_fields_name_the_package_version_and_machine(build, deb):
    machine = run(["dpkg", "--print-architecture"]).stdout.strip()
    assert [field(deb, f) for f in ("Package", "Version", "Architecture")] == \
        [PACKAGE, build.version, machine]


def test_depends_on_every_library_its_binaries_load(build, deb, tmp_path):
    """Each shared library a program or module of the package needs, apart
    from its own, comes from a package it depends on; and the Python package
    names its interpreter and numpy."""
    run(["dpkg-deb", "--extract", deb, tmp_path])
    needed = set()
    for path in tmp_path.rglob("*"):
        if path.is_file() and not path.is_symlink() and path.read_bytes()[:4] == b"\x7fELF":
            dynamic = run(["readelf", "--dynamic", path]).stdout
            needed |= {line.split("[")[1].split("]")[0] for line in dynamic.splitlines()
                       if "(NEEDED)" in line}
    needed.discard(build.library_link)
    assert needed, "no program of the package loads a shared library"
    depends = depended_on(deb)
    missing = {lib: owner_of(lib) for lib in needed if not owner_of(lib) & depends}
    assert missing == {}
    if build.pythondir:
        assert {"python3", "python3-numpy"} <= depends


def test_files_are_the_install_layout_under_usr(build, deb, prefix):
    listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
    owners = {line.split()[1] for line in listing}
    assert owners == {"root/root"}
    entries = {line.split()[5].removeprefix("./") for line in listing}
    files = {e for e in entries if not e.endswith("/")}
    installed = {f"usr/{p.relative_to(prefix)}" for p in prefix.rglob("*") if not p.is_dir()}
    assert files == installed
    multiarch = run(["gcc", "-print-multiarch"]).stdout.strip()
    assert f"usr/lib/{multiarch}/{build.library_link}" in files
    assert "usr/share/doc/k7m/copyright" in files
    if build.pythondir:
        assert "usr/lib/python3/dist-packages/k7m/__init__.py" in files


@contextlib.contextmanager
def machine_lock():
    """One install test at a time on this machine: they share the package name."""
    with open("/run/lock/k7m-deb-test.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def installed_packages():
    out = run(["dpkg-query", "--show", "--showformat", "${binary:Package} ${db:Status-Status}\\n"])
    return {line.split()[0] for line in out.stdout.splitlines() if line.endswith(" installed")}


def apt(*args):
    env = user_environment(DEBIAN_FRONTEND="noninteractive")
    return run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", *args], env=env, timeout=600)


def test_apt_installs_a_working_package_and_removes_it(build, deb, samples, tmp_path):
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        pytest.skip("installing the .deb needs root and apt-get; skipped")
    with machine_lock():
        before = installed_packages()
        if any(p.split(":")[0] == PACKAGE for p in before):
            pytest.skip(f"package {PACKAGE} is installed on this machine already; left alone")
        apt("install", deb)
        try:
            env = user_environment()  # /usr/bin on PATH, nothing else
            assert run(["qel", "--version"], env=env, cwd=tmp_path).stdout.strip() == \
                f"qel {build.version}"
            sample = samples / "dorven.qel"
            name = SAMPLE_PROGRAMS["dorven.qel"][1]
            assert name in run(["qel", "info", sample], env=env, cwd=tmp_path).stdout
            if build.pythondir:
                # Run as root without -B, Python leaves byte code beside the
                # modules, which the package's removal must take along.
                script = ("import sys, k7m\nwith k7m.open(sys.argv[1]) as f: print(f.program)\n"
                          "print(k7m.__file__)")
                out = run(["/usr/bin/python3", "-c", script, sample], env=env, cwd=tmp_path).stdout
                assert out.splitlines() == [name, f"/usr/{build.pythondir}/k7m/__init__.py"]
        finally:
            apt("purge", *sorted(installed_packages() - before))
        assert installed_packages() == before
        paths = ["bin/qel", "bin/k7m_runner", "share/doc/k7m", f"{build.libdir}/{build.library_link}",
                 *([f"{build.pythondir}/k7m"] if build.pythondir else [])]
        leftovers = [p for p in paths if os.path.lexists(f"/usr/{p}")]
        assert leftovers == []

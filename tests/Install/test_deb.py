"""The Debian packages that `cpack -G DEB` makes from the build: their fields,
their dependencies, which package holds which file, what lintian says of them;
and the packages installed with apt into a root of the test's own, used there,
and removed again without a trace, the machine's own root left alone."""
import gzip
import os
import shutil
import subprocess

import pytest
from conftest import SAMPLE_PROGRAMS, run, user_environment

RUNTIME, DEV, TOOLS, PYTHON = "libqelutility-mod1", "libqelutility-mod-dev", "k7m-tools", "python3-k7m"
MAINTAINER = "k7m maintainers <maintainers@k7m-project.org>"


@pytest.fixture(scope="module")
def debs(build, tmp_path_factory):
    """Package name → .deb file."""
    out = tmp_path_factory.mktemp("deb")
    run([build.cpack, "-G", "DEB", "--config", build.dir / "CPackConfig.cmake", "-B", out],
        cwd=build.dir)
    made = {field(deb, "Package"): deb for deb in out.glob("*.deb")}
    expected = {RUNTIME, DEV, TOOLS} | ({PYTHON} if build.pythondir else set())
    assert set(made) == expected
    return made


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


def depended_on(deb):
    """Package name → the Depends entry, for each package of the Depends field."""
    entries = {}
    for entry in field(deb, "Depends").split(","):
        for alternative in entry.split("|"):
            entries.setdefault(alternative.split("(")[0].strip(), []).append(alternative.strip())
    return entries


def files_of(deb):
    listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
    assert {line.split()[1] for line in listing} == {"root/root"}
    entries = {line.split()[5].removeprefix("./") for line in listing}
    return {e for e in entries if not e.endswith("/")}


def owner_of(library):
    """The installed packages that hold a shared library of this name."""
    out = subprocess.run(["dpkg-query", "--search", f"*/{library}"], capture_output=True,
                         text=True).stdout
    return {line.split(":")[0] for line in out.splitlines() if line.rstrip().endswith(f"/{library}")}


def test_fields_name_each_package_its_version_machine_and_maintainer(build, debs):
    machine = run(["dpkg", "--print-architecture"]).stdout.strip()
    sections = {RUNTIME: "libs", DEV: "libdevel", TOOLS: "science", PYTHON: "python"}
    for name, deb in debs.items():
        assert [field(deb, f) for f in ("Version", "Architecture", "Maintainer", "Section")] == \
            [build.version, machine, MAINTAINER, sections[name]]


def test_dependencies(build, debs, tmp_path):
    """Each shared library a program or module needs comes from a package it
    depends on (the result library from the runtime package, at the same
    version); the Python package names its interpreter, numpy and the runner."""
    same_version = f"(= {build.version})"
    for name, deb in debs.items():
        folder = tmp_path / name
        run(["dpkg-deb", "--extract", deb, folder])
        needed = set()
        for path in folder.rglob("*"):
            if path.is_file() and not path.is_symlink() and path.read_bytes()[:4] == b"\x7fELF":
                dynamic = run(["readelf", "--dynamic", path]).stdout
                needed |= {line.split("[")[1].split("]")[0] for line in dynamic.splitlines()
                           if "(NEEDED)" in line}
        depends = depended_on(deb) if field(deb, "Depends") else {}
        if build.library_link in needed:
            assert depends[RUNTIME] == [f"{RUNTIME} {same_version}"]
            needed.discard(build.library_link)
        missing = {lib: owner_of(lib) for lib in needed if not owner_of(lib) & set(depends)}
        assert missing == {}, name
    assert depended_on(debs[DEV])[RUNTIME] == [f"{RUNTIME} {same_version}"]
    assert {"libc6", "libstdc++6"} <= set(depended_on(debs[RUNTIME]))
    if build.pythondir:
        python = depended_on(debs[PYTHON])
        assert {"python3", "python3-numpy"} <= set(python)
        assert python[TOOLS] == [f"{TOOLS} {same_version}"]


def test_files_are_the_install_layout_split_by_package(build, debs, prefix):
    files = {name: files_of(deb) for name, deb in debs.items()}
    everything = [f for held in files.values() for f in held]
    assert len(everything) == len(set(everything)), "a file in two packages"
    installed = {f"usr/{p.relative_to(prefix)}" for p in prefix.rglob("*") if not p.is_dir()}
    assert set(everything) == installed
    multiarch = run(["gcc", "-print-multiarch"]).stdout.strip()
    lib = f"usr/lib/{multiarch}"
    assert {f"{lib}/{build.library_link}", f"{lib}/libqelutility_mod.so.{build.version}"} \
        == {f for f in files[RUNTIME] if not f.startswith("usr/share/")}
    assert f"{lib}/libqelutility_mod.so" in files[DEV]
    assert {"usr/include/qelutility_mod.h", "usr/include/k7m/file.hpp", f"{lib}/libk7m_client.a",
            f"{lib}/pkgconfig/qelutility_mod.pc", f"{lib}/cmake/k7m/k7mConfig.cmake"} <= files[DEV]
    assert {"usr/bin/qel", "usr/bin/k7m_runner", "usr/share/man/man1/qel.1.gz",
            "usr/share/man/man1/k7m_runner.1.gz",
            "usr/share/bash-completion/completions/qel"} <= files[TOOLS]
    if build.pythondir:
        assert "usr/lib/python3/dist-packages/k7m/__init__.py" in files[PYTHON]
    for name, held in files.items():
        assert {f"usr/share/doc/{name}/copyright", f"usr/share/doc/{name}/changelog.gz"} <= held


def test_library_package_runs_ldconfig_through_a_trigger(build, debs, tmp_path):
    run(["dpkg-deb", "--control", debs[RUNTIME], tmp_path])
    assert (tmp_path / "triggers").read_text().split() == ["activate-noawait", "ldconfig"]
    assert (tmp_path / "shlibs").read_text().split() == \
        ["libqelutility_mod", build.version.split(".")[0], RUNTIME, "(>=", f"{build.version})"]
    assert not (tmp_path / "postinst").exists() and not (tmp_path / "postrm").exists()


def test_changelog_is_debians_format(debs, tmp_path):
    run(["dpkg-deb", "--extract", debs[TOOLS], tmp_path])
    changelog = tmp_path / f"usr/share/doc/{TOOLS}/changelog.gz"
    text = gzip.decompress(changelog.read_bytes()).decode()
    parsed = run(["dpkg-parsechangelog", "-l", "-", "--show-field", "Maintainer"], input=text)
    assert parsed.stdout.strip() == MAINTAINER


def test_lintian_finds_nothing_unexplained(debs, tmp_path):
    """No error or warning but those each package's overrides file explains,
    each override under a comment that gives its reason."""
    if shutil.which("lintian") is None:
        pytest.fail("lintian is not installed (scripts/install-deps.sh installs it)")
    for name, deb in debs.items():
        folder = tmp_path / name
        run(["dpkg-deb", "--extract", deb, folder])
        overrides = folder / f"usr/share/lintian/overrides/{name}"
        if overrides.exists():
            lines = overrides.read_text().splitlines()
            for i, line in enumerate(lines):
                if line and not line.startswith("#"):
                    assert i > 0 and lines[i - 1].startswith("# "), f"{name}: no reason for {line}"
    done = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit",
                *debs.values()], check=False)
    assert done.returncode == 0, done.stdout + done.stderr


# Holds a mount namespace in which `root` is the machine's root file system
# seen through an overlay whose writes go to a tmpfs; the namespace, and
# everything written there, ends with this process, when its input closes.
# The package database is a copy taken at the start, so that what the machine
# installs meanwhile does not show through.
OWN_ROOT = """set -e
mount -t tmpfs -o mode=0755 k7m-test-root "$1"
mkdir "$1/upper" "$1/work" "$1/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$1/root"
for m in proc sys dev; do mount --rbind "/$m" "$1/root/$m"; done
mount -t tmpfs -o mode=0755 k7m-test-dpkg "$1/root/var/lib/dpkg"
cp -a /var/lib/dpkg/. "$1/root/var/lib/dpkg/"
echo ready
read -r _
"""


class OwnRoot:
    """A root of the test's own in which packages are installed and removed
    as on a machine of their own: it starts as a copy of this machine's, and
    nothing done in it reaches the machine."""

    def __init__(self, folder):
        self.folder = folder
        self.holder = subprocess.Popen(["unshare", "--mount", "--propagation", "private",
                                        "sh", "-c", OWN_ROOT, "sh", folder],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
        if self.holder.stdout.readline() != "ready\n":
            self.holder.stdin.close()
            pytest.skip(f"no root of the test's own here: {self.holder.stderr.read().strip()}")

    def outside(self, *args, **kwargs):
        """Runs a command in the namespace, the machine's paths in sight."""
        return run(["nsenter", "--target", self.holder.pid, "--mount", "--", *args], **kwargs)

    def inside(self, *args, **kwargs):
        """Runs a command chrooted into the root."""
        return self.outside("/usr/sbin/chroot", self.folder / "root", *args, **kwargs)

    def bring_in(self, path):
        """A copy of `path` in the root's /tmp; its path there."""
        self.outside("cp", "-r", path, self.folder / "root" / "tmp")
        return f"/tmp/{path.name}"

    def traces(self, below):
        """Files and links written under `below` (as "usr") and still there."""
        out = self.outside("find", self.folder / "upper" / below, "-type", "f", "-o", "-type", "l",
                           check=False).stdout
        return sorted(line.split("/upper/", 1)[1] for line in out.splitlines())

    def end(self):
        self.holder.stdin.close()
        self.holder.wait(timeout=60)


@pytest.fixture
def own_root(tmp_path):
    if os.geteuid() != 0 or shutil.which("unshare") is None or shutil.which("apt-get") is None:
        pytest.skip("installing the .deb into a root of the test's own needs root, "
                    "unshare and apt-get")
    folder = tmp_path / "own_root"
    folder.mkdir()
    root = OwnRoot(folder)
    yield root
    root.end()


def installed_packages(root):
    out = root.inside("dpkg-query", "--show", "--showformat",
                      "${binary:Package} ${db:Status-Status}\\n")
    return {line.split()[0] for line in out.stdout.splitlines() if line.endswith(" installed")}


def test_apt_installs_working_packages_and_removes_them(build, debs, samples, own_root):
    root = own_root
    users = [PYTHON, TOOLS, RUNTIME] if build.pythondir else [TOOLS, RUNTIME]
    apt_env = user_environment(DEBIAN_FRONTEND="noninteractive")
    apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
    # The machine's own copies of these packages, if it has any, are not this build's.
    earlier = sorted(p for p in installed_packages(root) if p.split(":")[0] in debs)
    if earlier:
        root.inside(*apt, "purge", *earlier, env=apt_env, timeout=600)
    before = installed_packages(root)
    sample = root.bring_in(samples) + "/dorven.qel"
    root.inside(*apt, "install", *[root.bring_in(debs[n]) for n in users], env=apt_env,
                timeout=600)
    env = user_environment()  # /usr/bin on PATH, nothing else
    assert root.inside("qel", "--version", env=env).stdout.strip() == f"qel {build.version}"
    name = SAMPLE_PROGRAMS["dorven.qel"][1]
    assert name in root.inside("qel", "info", sample, env=env).stdout
    assert root.inside("man", "--warnings", "-P", "cat", "qel", env=env).stderr == ""
    if build.pythondir:
        # Run as root without -B, Python leaves byte code beside the
        # modules, which the package's removal must take along.
        script = ("import sys, k7m\nwith k7m.open(sys.argv[1]) as f: print(f.program)\n"
                  "print(k7m.__file__)")
        out = root.inside("/usr/bin/python3", "-c", script, sample, env=env).stdout
        assert out.splitlines() == [name, f"/usr/{build.pythondir}/k7m/__init__.py"]
    root.inside(*apt, "purge", *sorted(installed_packages(root) - before), env=apt_env,
                timeout=600)
    assert installed_packages(root) == before
    assert root.traces("usr") == []

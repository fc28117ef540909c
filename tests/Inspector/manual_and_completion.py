"""The manual pages render without warnings and tell what the programs do
(every subcommand and option of qel's help, every command of the protocol);
the bash completion offers subcommands, options, formats, files and the array
names of the file on the command line."""
import os
import pathlib
import re
import subprocess

import pytest

from conftest import _required


def rendered(page):
    done = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True,
                          text=True, env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""})
    assert done.returncode == 0 and done.stderr == "", done.stderr
    # Overstrike (bold, underline) as plain text.
    return re.sub(r".\x08", "", done.stdout)


def help_of(qel, *subcommand):
    return subprocess.run([qel, *subcommand, "--help"], capture_output=True, text=True,
                          check=True).stdout


def block(help_text, title):
    """The first words of the lines of a help block ("Options:", "Subcommands:")."""
    lines = help_text.split(f"\n{title}\n", 1)[1].split("\n\n", 1)[0].splitlines()
    return [line.split()[0] for line in lines if line.startswith("  ") and line.split()]


def test_qel_page_has_every_subcommand_and_option():
    qel = _required("QEL_PROGRAM")
    page = rendered(pathlib.Path(_required("QEL_MANUAL_DIR")) / "qel.1")
    sections = set(re.findall(r"^([A-Z][A-Z ]+)$", page, re.M))
    main_help = help_of(qel)
    subcommands = block(main_help, "Subcommands:")
    assert subcommands and {s.upper() for s in subcommands} <= sections
    for subcommand in [None, *subcommands]:
        text = help_of(qel, *([subcommand] if subcommand else []))
        for entry in block(text, "Options:"):
            for option in re.findall(r"--?[a-z][a-z-]*", entry):
                assert re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", page), \
                    f"qel {subcommand or ''} {option} is not in qel.1"
    assert "EXIT STATUS" in sections and "qel diff" in page


def test_runner_page_names_every_protocol_command():
    page = rendered(pathlib.Path(_required("QEL_MANUAL_DIR")) / "k7m_runner.1")
    header = pathlib.Path(_required("QEL_PROTOCOL_HEADER")).read_text()
    words = re.findall(r'constexpr std::string_view k\w+ = "([A-Z_]+)";', header)
    assert len(words) >= 10
    missing = [w for w in words if not re.search(rf"(?<![\w]){w}(?![\w])", page)]
    assert missing == []
    assert {"PROTOCOL", "FILES", "EXIT STATUS"} <= set(re.findall(r"^([A-Z][A-Z ]+)$", page, re.M))


def complete(line, qel):
    """What the completion offers for `line` (the cursor at its end)."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_WORDS[0]="$QEL"; '
              'COMP_CWORD=$(($# - 1)); _qel; printf "%s\\n" "${COMPREPLY[@]}"')
    words = line.split(" ")
    done = subprocess.run(["bash", "-c", script, "_", _required("QEL_COMPLETION"), *words],
                          capture_output=True, text=True, env={**os.environ, "QEL": qel},
                          check=True)
    return sorted(w for w in done.stdout.splitlines() if w)


@pytest.fixture(scope="module")
def tirpan(tmp_path_factory):
    folder = tmp_path_factory.mktemp("samples")
    subprocess.run([_required("QEL_SAMPLE_FILES"), folder], check=True, capture_output=True)
    return folder / "tirpan.qel"


def test_completion(tirpan):
    qel = _required("QEL_PROGRAM")
    assert complete("qel d", qel) == ["diff", "dump"]
    assert complete("qel dump x.qel --format j", qel) == ["json"]
    assert complete("qel export x.qel y.nc --layout n", qel) == ["netcdf"]
    assert "--strict-zero" in complete("qel diff --s", qel)
    assert complete("qel dump x.qel TNPRES[0] --ra", qel) == ["--range"]
    assert complete("qel dump x.qel TNPRES[0] --range ", qel) == []  # A:B is the user's
    assert complete(f"qel ls {tirpan.parent}/tirpan_", qel) == [f"{tirpan.parent}/tirpan_be.qel"]

    listed = subprocess.run([qel, "ls", "--json", tirpan], capture_output=True, text=True,
                            check=True).stdout
    names = {m for m in re.findall(r'"name":"([^"]*)"', listed)}
    with_t = {n for n in names if n.startswith("T")}
    assert with_t and with_t != names
    # dump takes NAME[INDEX]: every load step of each name.
    offered = complete(f"qel dump {tirpan} T", qel)
    assert {o.split("[")[0] for o in offered} == with_t
    assert all(re.fullmatch(r"T[^\[]*\[\d+\]", o) for o in offered)
    # --arrays takes names.
    assert complete(f"qel diff {tirpan} {tirpan} --arrays T", qel) == sorted(with_t)

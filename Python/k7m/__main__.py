"""``python3 -m k7m COMMAND ...``: runs one of the package's tools.

Each command is a module with a ``main(argv)`` that returns the exit status.
A command whose optional package is missing says in one line what to
install, and exits with 1.
"""

from __future__ import annotations

import importlib
import sys

from ._optional import missing_package

COMMANDS = {
    "plot": ("k7m.plot", "a quick-look PNG of one array or of a reduced series"),
    "view": ("k7m.viewer.cli", "serve result files to a browser viewer"),
}


def usage() -> str:
    lines = ["usage: python3 -m k7m COMMAND [ARGS...]", "", "commands:"]
    lines += [f"  {name:8} {help}" for name, (_, help) in sorted(COMMANDS.items())]
    return "\n".join(lines)


def main(argv: list[str]) -> int:
    if not argv or argv[0] in ("-h", "--help"):
        print(usage())
        return 0 if argv else 2
    if argv[0] not in COMMANDS:
        print(f"k7m: unknown command {argv[0]!r}\n{usage()}", file=sys.stderr)
        return 2
    try:
        module = importlib.import_module(COMMANDS[argv[0]][0])
        status: int = module.main(argv[1:])
    except ModuleNotFoundError as e:
        message = missing_package(e)
        if message is None:
            raise
        print(f"k7m {argv[0]}: {message}", file=sys.stderr)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

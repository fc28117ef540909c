"""``python3 -m k7m COMMAND ...``: the package's command-line tools, one
module each, started with the rest of the command line."""

import importlib
import sys

# Each command's module has main(argv) -> exit status.
COMMANDS = {
    "view": ("k7m.viewer.cli", "serve result files to a browser viewer"),
}


def main(argv):
    if not argv or argv[0] not in COMMANDS:
        lines = [f"  {name:8} {help}" for name, (_, help) in sorted(COMMANDS.items())]
        print("usage: python3 -m k7m COMMAND [ARGS...]\ncommands:\n" + "\n".join(lines), file=sys.stderr)
        return 0 if argv and argv[0] in ("-h", "--help") else 2
    module = importlib.import_module(COMMANDS[argv[0]][0])
    return module.main(argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

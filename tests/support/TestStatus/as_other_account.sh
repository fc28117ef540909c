#!/bin/sh
# as_other_account.sh root|user command...
# Runs the cases of a test that need the privilege the suite's own run lacks:
# as the account nobody (runuser) when the suite runs as root, as root
# (sudo -n, keeping the environment) when it does not. Where that is not
# possible here, says why and exits with the skip status.
set -eu
needs=$1
shift
if [ "$needs" = user ]; then
    [ "$(id -u)" != 0 ] && exec "$@"
    command -v runuser >/dev/null 2>&1 || {
        echo "cannot run as the account nobody: no runuser here"
        exit "$QEL_TEST_SKIP_STATUS"
    }
    exec runuser -u nobody -- "$@"
fi
[ "$(id -u)" = 0 ] && exec "$@"
if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    exec sudo -n -E -- "$@"
fi
echo "cannot run as root: no sudo without a password here"
exit "$QEL_TEST_SKIP_STATUS"

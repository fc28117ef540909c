"""pytest plugin of the project's test files (loaded with -p skip_status): a
run in which tests were collected and every one skipped ends with the skip
status that its CTest test declares (QEL_TEST_SKIP_STATUS), so CTest shows the
file as skipped instead of passed. A failure still fails, and so does a file
that collected nothing (pytest's status 5)."""
import os

import pytest

_counts = {"passed": 0, "skipped": 0}


def pytest_runtest_logreport(report):
    if report.skipped:
        _counts["skipped"] += 1
    elif report.passed and report.when == "call":
        _counts["passed"] += 1


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    if exitstatus == pytest.ExitCode.OK and _counts["passed"] == 0 and _counts["skipped"] > 0:
        session.exitstatus = int(os.environ["QEL_TEST_SKIP_STATUS"])

"""Who may read through the viewer: the token, the files named at start-up,
and the address it listens on."""

import logging
import os
import signal
import subprocess
import sys
import time

from conftest import process_alive, runner_base_name, shared_objects
from viewer_server import serving


def test_requests_without_the_right_token_are_refused(tirpan, caplog):
    caplog.set_level(logging.INFO)
    # distributed, once imported by another test, quiets tornado's loggers
    caplog.set_level(logging.INFO, logger="tornado.access")
    with serving([tirpan.path]) as viewer:
        good = viewer.token
        query = f"api/meta?file={viewer.keys[0]}&path=/"
        assert viewer.get(f"/{good}/{query}")[0] == 200
        assert viewer.get(f"/{good}/")[0] in (200, 404)  # 404 where the front end is not built
        for target in [
            "/",
            f"/{query}",
            "/api/files",
            f"/x/{query}",
            f"/{good[:-1]}/{query}",  # a prefix of the token
            f"/{good}x/{query}",
            f"/{good.upper() if good.upper() != good else good.lower()}/{query}",
            f"/%2F{good}/{query}",
            f"//{good}/{query}",
            f"/{query}&token={good}",
        ]:
            status, body = viewer.get(target)
            assert status == 403, target
            assert b"K7M" not in body and b"TNPRES" not in body
    assert any("without the right token" in r.message or "no token" in r.message for r in caplog.records)
    assert "200 GET /<token>/api/meta" in caplog.text and good not in caplog.text


def test_only_the_files_named_can_be_read(tirpan, samples, tmp_path, caplog):
    outside = tmp_path / "outside.qel"
    outside.write_bytes((samples / "lantor.qel").read_bytes())
    link = tmp_path / "link.qel"
    link.symlink_to(outside)
    caplog.set_level(logging.WARNING, "k7m.viewer")
    with serving([tirpan.path]) as viewer:
        key = viewer.keys[0]
        assert key == "tirpan.qel"
        refused = [
            "lantor.qel",  # beside the file served
            "../samples0/tirpan.qel",
            "./tirpan.qel",
            str(tirpan.path),  # the served file by its absolute path
            str(outside),
            "/etc/passwd",
            "link.qel",
            str(link),
            "%2e%2e%2ftirpan.qel",
            "tirpan.qel%00",
            "tirpan.qel\x00",
            "tirpan.qel/",
            "TIRPAN.QEL",
            "",
        ]
        for name in refused:
            for endpoint in ("meta", "attr", "data", "paths"):
                status, body = viewer.api(endpoint, file=name, path="/")
                assert status == 403, (name, endpoint)
        # the same tricks spelled in the raw URL, encoded once and twice
        for raw in ["..%2Ftirpan.qel", "%252e%252e%252ftirpan.qel", "%2Fetc%2Fpasswd", "tirpan.qel%2500"]:
            assert viewer.get(f"/{viewer.token}/api/meta?file={raw}&path=/")[0] == 403, raw
        # paths beside the API never reach a file either
        for raw in ["assets/../../../etc/passwd", "assets/%2e%2e/%2e%2e/etc/passwd", "..%2F..%2Fetc%2Fpasswd",
                    "assets/..%2F..%2F__init__.py"]:
            status, body = viewer.get(f"/{viewer.token}/{raw}")
            assert status in (403, 404), raw
            assert b"root:" not in body and b"import" not in body
    assert sum("not one of the files served" in r.message for r in caplog.records) >= len(refused)


def listening_addresses(pid):
    """(address, port) of the TCP sockets process ``pid`` listens on."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in list(f)[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[9] in inodes:
                    address, port = fields[1].split(":")
                    found.append((address, int(port, 16)))
    return found


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def test_command_listens_on_loopback_and_ends_cleanly_on_ctrl_c(samples):
    files = [samples / "tirpan.qel", samples / "lantor.qel"]
    process = subprocess.Popen(
        [sys.executable, "-m", "k7m", "view", *map(str, files), "--no-browser"],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        lines = [process.stdout.readline() for _ in range(2)]
        url = lines[1].strip()
        assert url.startswith("http://127.0.0.1:"), lines
        port = int(url.split(":")[2].split("/")[0])
        assert listening_addresses(process.pid) == [("0100007F", port)]
        runners = children_of(process.pid)
        assert len(runners) == 2, runners
        names = [runner_base_name(p) for p in runners]
        process.send_signal(signal.SIGINT)
        assert process.wait(60) == 0, process.stderr.read()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    deadline = time.monotonic() + 30
    while any(process_alive(p) for p in runners) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert [p for p in runners if process_alive(p)] == [], "runners left after the viewer ended"
    assert [o for n in names if n for o in shared_objects(n)] == []


def test_command_refuses_a_file_that_is_not_qel(tmp_path):
    bad = tmp_path / "bad.qel"
    bad.write_bytes(b"not a result file" * 100)
    result = subprocess.run(
        [sys.executable, "-m", "k7m", "view", str(bad), "--no-browser"], capture_output=True, text=True, timeout=120
    )
    assert result.returncode == 1 and "k7m view:" in result.stderr
    assert "Serving" not in result.stdout

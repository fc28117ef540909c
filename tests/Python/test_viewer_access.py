"""Who may read through the viewer: the token, the files named at start-up,
and the address it listens on."""

import ipaddress
import json
import logging
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time
import urllib.error
import urllib.request

import pytest

from conftest import process_alive, runner_base_name, shared_objects
from k7m.viewer import hosts, selection
from viewer_server import serving, shows_token


def encoded(token, which):
    """``token`` with the characters at ``which`` percent-encoded."""
    return "".join(f"%{ord(c):02X}" if i in which else c for i, c in enumerate(token))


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
            # other spellings of the token's bytes: encoded whole, in part,
            # in lower case, twice
            f"/{encoded(good, range(len(good)))}/{query}",
            f"/{encoded(good, {0})}/{query}",
            f"/{encoded(good, {len(good) - 1}).lower()}/{query}",
            f"/{encoded(good, {3}).replace('%', '%25')}/{query}",
        ]:
            status, body = viewer.get(target)
            assert status == 403, target
            assert b"K7M" not in body and b"TNPRES" not in body
    assert any("without the right token" in r.message or "no token" in r.message for r in caplog.records)
    assert "200 GET /<token>/api/meta" in caplog.text and not shows_token(caplog.text, good)


def test_answers_are_json_and_a_hostile_file_name_stays_text(samples, tmp_path):
    hostile = tmp_path / "<img src=x onerror=window.k7mPwned=1>.qel"
    shutil.copy(samples / "tirpan.qel", hostile)
    with serving([hostile]) as viewer:
        key = viewer.keys[0]
        assert key == hostile.name
        t = viewer.token
        for target in [
            f"/{t}/api/files",
            f"/{t}/api/meta?file={key}&path=/",
            f"/{t}/api/attr?file={key}&path=/",
            f"/{t}/api/paths?file={key}&path=/",
            f"/{t}/api/data?file={key}&path=/TNPRES/TNPRES",
            f"/{t}/api/data?file={key}&path=/TNPRES/TNPRES&selection=<script>",  # 400
            f"/{t}/api/meta?file={key}&path=/<b>",  # 404
            f"/{t}/api/meta?file=<b>&path=/",  # 403
            "/<script>/api/files",  # 403
        ]:
            status, headers, body = viewer.answer(target.replace("<", "%3C").replace(">", "%3E").replace(" ", "%20"))
            assert headers["Content-Type"].startswith("application/json"), (target, headers["Content-Type"])
            assert headers["X-Content-Type-Options"] == "nosniff"
            assert "script-src 'self'" in headers["Content-Security-Policy"]
            assert "unsafe-inline" not in headers["Content-Security-Policy"]
            assert b"<" not in body, (target, body)  # markup only escaped, errors included
            json.loads(body)
        status, body = viewer.get(f"/{t}/api/files")
        assert json.loads(body) == [hostile.name]
        assert viewer.json("attr", file=key, path="/")["source_file"] == str(hostile)


def test_errors_are_json_without_traceback_and_no_log_line_shows_the_token(samples, tmp_path, caplog, monkeypatch):
    caplog.set_level(logging.INFO)
    caplog.set_level(logging.INFO, logger="tornado.access")
    served = tmp_path / "cut.qel"
    shutil.copy(samples / "tirpan.qel", served)
    with serving([served]) as viewer:
        t, key = viewer.token, viewer.keys[0]

        def fault(*args, **kwargs):
            # an error whose text (and so its traceback) holds the token, as
            # one raised on a request's path might
            raise RuntimeError(f"fault at /{t}/ and {encoded(t, {1, 5})}")

        with monkeypatch.context() as patch:
            patch.setattr(selection, "read", fault)
            status, headers, body = viewer.answer(f"/{t}/api/data?file={key}&path=/TNPRES/TNPRES&x={encoded(t, {2})}")
        assert status == 500 and headers["Content-Type"].startswith("application/json")
        message = json.loads(body)["message"]
        assert "Traceback" not in message and "fault" not in message and not shows_token(message, t)
        assert viewer.get(f"/{encoded(t, {0})}/api/files")[0] == 403
        assert viewer.get(f"/{t}/api/data?file={key}&path=/TNPRES/TNPRES&selection=%C2%B2")[0] == 400
        # the file cut short under the server: its arrays are gone, and the answer says so
        with open(served, "r+b") as f:
            f.truncate(3000)
        status, body = viewer.get(f"/{t}/api/data?file={key}&path=/TNPRES/TNPRES&format=bin")
        assert status == 404 and "the file changed" in json.loads(body)["message"], (status, body)
    assert "RuntimeError: fault at /<token>/ and <token>" in caplog.text  # the traceback is logged, masked
    for line in caplog.text.splitlines():
        assert not shows_token(line, t), line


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
        [sys.executable, "-m", "k7m", "view", *map(str, files), "--no-browser", "--isolate"],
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
        with urllib.request.urlopen(url + "api/files", timeout=60) as answer:
            assert "frame-ancestors 'none'" in answer.headers["Content-Security-Policy"]  # no page frames it
        token = url.rstrip("/").rsplit("/", 1)[1]
        with pytest.raises(urllib.error.HTTPError, match="403"):
            urllib.request.urlopen(url.replace(token, encoded(token, {0, 7})) + "api/files", timeout=60)
        runners = children_of(process.pid)
        assert len(runners) == 2, runners
        names = [runner_base_name(p) for p in runners]
        process.send_signal(signal.SIGINT)
        assert process.wait(60) == 0, process.stderr.read()
        log = process.stderr.read()
        assert "403 GET /<token>/api/files" in log and not shows_token(log, token), log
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


@pytest.mark.parametrize(
    "host, loopback",
    [("127.0.0.1", True), ("127.1", True), ("localhost", True), ("::1", True), ("0.0.0.0", False)],
)
def test_loopback_is_known_by_address_not_spelling(host, loopback):
    assert hosts.resolve(host).loopback == loopback


@pytest.mark.parametrize("host", ["", " ", "\t"])
def test_an_empty_host_is_refused(host):
    with pytest.raises(ValueError, match="empty"):
        hosts.resolve(host)


LOOPBACK = hosts.BoundHost("127.0.0.1", frozenset({ipaddress.ip_address("127.0.0.1")}))
NAMED = hosts.BoundHost("viewer.example", frozenset({ipaddress.ip_address("192.0.2.7")}))
EVERYWHERE = hosts.BoundHost("0.0.0.0", frozenset({ipaddress.ip_address("0.0.0.0")}))
# (bound host, Host header, answered)
HOST_HEADERS = [
    (LOOPBACK, "127.0.0.1:8765", True),
    (LOOPBACK, "127.0.0.1", True),
    (LOOPBACK, "localhost:8765", True),
    (LOOPBACK, "LocalHost.:8765", True),
    (LOOPBACK, "[::1]:8765", True),  # a loopback address: the end of a tunnel
    (LOOPBACK, "attacker.example:8765", False),  # DNS rebinding
    (LOOPBACK, "localhost.attacker.example", False),
    (LOOPBACK, "127.0.0.1.attacker.example", False),
    (LOOPBACK, "192.0.2.7", False),
    (LOOPBACK, "", False),
    (LOOPBACK, None, False),
    (LOOPBACK, "127.0.0.1:80:80", False),
    (LOOPBACK, "[::1", False),
    (LOOPBACK, "127.0.0.1:\u0668\u0660", False),
    (NAMED, "viewer.example:8765", True),
    (NAMED, "192.0.2.7", True),
    (NAMED, "localhost", False),
    (NAMED, "127.0.0.1", False),
    (EVERYWHERE, "192.0.2.9:8765", True),
    (EVERYWHERE, f"{socket.gethostname()}:8765", True),
    (EVERYWHERE, "attacker.example", False),
]


def test_host_header_names_the_server():
    for bound, header, answered in HOST_HEADERS:
        assert bound.allows(header) == answered, (bound.name, header)


def test_requests_for_another_host_are_refused(tirpan, caplog):
    caplog.set_level(logging.WARNING, "k7m.viewer")
    with serving([tirpan.path]) as viewer:
        target = f"/{viewer.token}/api/meta?file={viewer.keys[0]}&path=/"
        assert viewer.get(target, host=f"localhost:{viewer.port}")[0] == 200
        for host in [f"attacker.example:{viewer.port}", "attacker.example", ""]:
            status, headers, body = viewer.answer(target, host=host)
            assert status == 403 and b"TNPRES" not in body, host
            assert json.loads(body) == {"message": "host not served"}
    assert "attacker.example" in caplog.text and not shows_token(caplog.text, viewer.token)


def test_command_refuses_an_empty_host(samples):
    result = subprocess.run(
        [sys.executable, "-m", "k7m", "view", str(samples / "tirpan.qel"), "--no-browser", "--host", ""],
        capture_output=True, text=True, timeout=120,
    )
    assert result.returncode == 2 and "--host is empty" in result.stderr, result.stderr
    assert "Serving" not in result.stdout


STAND_IN_BROWSER = """#!{python}
# records what it was started with, and the file it was given
import json, os, sys, urllib.parse
path = urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path) if sys.argv[1:] else ""
info = os.stat(path) if os.path.isfile(path) else None
record = {{"argv": sys.argv, "path": path, "mode": info and info.st_mode, "uid": info and info.st_uid,
          "page": open(path).read() if info else None}}
with open({record!r} + ".part", "w") as f:
    json.dump(record, f)
os.rename({record!r} + ".part", {record!r})
"""


def test_browser_gets_a_private_page_that_redirects_not_the_token(samples, tmp_path):
    record = tmp_path / "browser.json"
    stand_in = tmp_path / "browser"
    stand_in.write_text(STAND_IN_BROWSER.format(python=sys.executable, record=str(record)))
    stand_in.chmod(0o755)
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    environment = dict(os.environ, BROWSER=str(stand_in), DISPLAY=":0", XDG_RUNTIME_DIR=str(runtime))
    process = subprocess.Popen(
        [sys.executable, "-m", "k7m", "view", str(samples / "tirpan.qel")],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=environment,
    )
    try:
        url = [process.stdout.readline() for _ in range(2)][1].strip()
        token = url.rstrip("/").rsplit("/", 1)[1]
        deadline = time.monotonic() + 60
        while not record.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        got = json.loads(record.read_text())
        assert len(got["argv"]) == 2 and got["argv"][1].startswith("file://"), got["argv"]
        assert not any(shows_token(a, token) for a in got["argv"])
        assert os.path.dirname(got["path"]) == str(runtime)
        assert stat.S_IMODE(got["mode"]) == 0o600 and got["uid"] == os.getuid()
        assert f'<meta http-equiv="refresh" content="0;url={url}">' in got["page"]
        process.send_signal(signal.SIGINT)
        assert process.wait(60) == 0
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert not os.path.exists(got["path"]), "the page outlived the server"

"""The viewer's memory stays bounded whatever its clients ask: eight clients
that ask for the largest answer one may have and never read it raise the
server's memory by a few pieces of it, while another client is answered at
once; a client that takes nothing for a while is dropped."""

import os
import socket
import subprocess
import sys
import time
import urllib.request

import pytest

from viewer_server import serving

MIB = 1024 * 1024


@pytest.fixture(scope="module")
def big_file(tmp_path_factory):
    """A sparse file of one 256 MiB array: the largest one answer may hold."""
    tool = os.environ.get("QEL_FORGED_BIG_FILE")
    if not tool:
        pytest.fail("QEL_FORGED_BIG_FILE does not name the forged-file writer")
    path = tmp_path_factory.mktemp("big") / "big.qel"
    subprocess.run([tool, path, str(256 * MIB)], check=True)
    return path


def resident(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


def asked_and_left(port, target):
    """A connection that sent GET ``target`` and reads nothing of the
    answer (its receive buffer kept small)."""
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    return s


def test_eight_clients_that_never_read_hold_a_few_pieces(big_file):
    process = subprocess.Popen([sys.executable, "-m", "k7m", "view", str(big_file), "--no-browser"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    clients = []
    try:
        url = [process.stdout.readline() for _ in range(2)][1].strip()
        port, token = int(url.split(":")[2].split("/")[0]), url.rstrip("/").rsplit("/", 1)[1]
        data = f"/{token}/api/data?file=big.qel&path=/unnamed_1/unnamed_1&format=bin"
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{data}&selection=0:1000", timeout=60) as warm:
            assert len(warm.read()) == 4000
        idle = resident(process.pid)
        clients = [asked_and_left(port, data) for _ in range(8)]
        peak, deadline = idle, time.monotonic() + 3
        while time.monotonic() < deadline:
            peak = max(peak, resident(process.pid))
            time.sleep(0.05)
        # the loop is free and reads still run: an envelope of the whole array
        started = time.monotonic()
        with urllib.request.urlopen(f"{url}api/envelope?file=big.qel&path=/unnamed_1/unnamed_1&buckets=100",
                                    timeout=60) as answer:
            assert len(answer.read()) == 2 * 100 * 8
        assert time.monotonic() - started < 30
        peak = max(peak, resident(process.pid))
        assert peak - idle <= 64 * MIB, f"{(peak - idle) / MIB:.0f} MiB above idle"
    finally:
        for s in clients:
            s.close()
        process.terminate()
        process.wait(60)


def test_a_client_that_takes_nothing_is_dropped(big_file, monkeypatch):
    from k7m.viewer import server

    monkeypatch.setattr(server, "SEND_WAIT", 0.5)
    with serving([big_file]) as viewer:
        s = asked_and_left(viewer.port, f"/{viewer.token}/api/data?file=big.qel&path=/unnamed_1/unnamed_1&format=bin")
        time.sleep(2)
        s.settimeout(30)
        got = 0
        while part := s.recv(MIB):  # what was sent before it was dropped, then the end
            got += len(part)
        s.close()
        assert 0 < got < 256 * MIB
        assert viewer.json("meta", file=viewer.keys[0], path="/")["kind"] == "group"  # the server goes on

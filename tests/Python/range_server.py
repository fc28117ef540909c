"""An HTTP server on loopback for the reference tests: it serves the files of
one folder, whole or by the byte range a request asks for, and notes every
request's path and range. It is bounded: it answers at most `limit`
requests (then 503) and shuts itself down after `seconds`, whatever its
user does."""

import http.server
import os
import re
import threading

RANGE = re.compile(r"bytes=(\d+)-(\d*)$")


class RangeServer:
    """Serves `folder` on 127.0.0.1 (an unused port) while it lives:
    ``with RangeServer(folder) as server: ... server.url ... server.log``.
    ``log`` holds (path, first byte, end) of each request, end excluded."""

    def __init__(self, folder, limit=1000, seconds=120):
        self.log = []
        self._remaining = limit
        self._lock = threading.Lock()
        handler = self._handler(folder)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._deadline = threading.Timer(seconds, self._server.shutdown)
        self._deadline.daemon = True

    def __enter__(self):
        self._thread.start()
        self._deadline.start()
        return self

    def __exit__(self, *exc):
        self._deadline.cancel()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)

    def _take_turn(self, path, first, end):
        with self._lock:
            if self._remaining <= 0:
                return False
            self._remaining -= 1
            self.log.append((path, first, end))
            return True

    def _handler(self, folder):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):  # the log above is the one kept
                pass

            def do_GET(self):
                name = os.path.basename(self.path.lstrip("/"))
                path = os.path.join(folder, name)
                if not os.path.isfile(path):
                    self.send_error(404)
                    return
                size = os.path.getsize(path)
                asked = RANGE.match(self.headers.get("Range", ""))
                first = int(asked.group(1)) if asked else 0
                end = min(int(asked.group(2)) + 1, size) if asked and asked.group(2) else size
                if not server._take_turn(self.path, first, end):
                    self.send_error(503)
                    return
                if first >= size or end <= first:
                    self.send_error(416)
                    return
                with open(path, "rb") as f:
                    f.seek(first)
                    body = f.read(end - first)
                self.send_response(206 if asked else 200)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Accept-Ranges", "bytes")
                if asked:
                    self.send_header("Content-Range", f"bytes {first}-{end - 1}/{size}")
                self.end_headers()
                self.wfile.write(body)

        return Handler

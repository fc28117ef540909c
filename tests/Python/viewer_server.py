"""A viewer server on a thread of the test process, over files it opens
itself (so the autouse fixture sees their runners), and raw HTTP requests."""

import asyncio
import contextlib
import http.client
import json
import threading

import k7m
from k7m.viewer import access, cli, server


class Running:
    def __init__(self, port, token, keys, files):
        self.port, self.token, self.keys, self.files = port, token, keys, files

    def get(self, target):
        """(status, body bytes) of GET ``target``, sent as it stands."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.putrequest("GET", target, skip_accept_encoding=True)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def api(self, endpoint, **query):
        """(status, body) of an API call with the right token."""
        from urllib.parse import urlencode

        return self.get(f"/{self.token}/api/{endpoint}?{urlencode(query)}")

    def json(self, endpoint, **query):
        status, body = self.api(endpoint, **query)
        assert status == 200, body
        return json.loads(body)


@contextlib.contextmanager
def serving(paths):
    """A running viewer of ``paths``, stopped and its files closed on exit."""
    files = [k7m.open(p) for p in paths]
    loop = asyncio.new_event_loop()
    started = threading.Event()
    state = {}

    def run():
        asyncio.set_event_loop(loop)
        try:
            viewer = server.Viewer(files, access.new_token())
            state["http"], port = cli.listen(viewer, "127.0.0.1", 0)
            state["running"] = Running(port, viewer.token, viewer.served.keys(), files)
        except BaseException as e:
            state["error"] = e
            return
        finally:
            started.set()
        loop.run_forever()
        loop.close()

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    try:
        assert started.wait(60), "the viewer server did not start within 60 s"
        if "error" in state:
            raise state["error"]
        yield state["running"]
    finally:
        async def stop():
            state["http"].stop()
            await state["http"].close_all_connections()
            loop.stop()

        if "http" in state:
            asyncio.run_coroutine_threadsafe(stop(), loop)
        else:
            loop.call_soon_threadsafe(loop.stop)
        thread.join(60)
        for f in files:
            f.close()

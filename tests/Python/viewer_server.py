"""A viewer server on a thread of the test process, over files it opens
itself (so the autouse fixture sees their runners), and raw HTTP requests."""

import contextlib
import http.client
import json

from k7m.viewer.background import BackgroundServer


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
    background = BackgroundServer(paths)
    try:
        yield Running(background.port, background.viewer.token, background.viewer.served.keys(), background.files)
    finally:
        background.stop()

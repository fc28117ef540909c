"""A viewer server on a thread of the test process, over files it opens
itself (so the autouse fixture sees their runners), and raw HTTP requests."""

import contextlib
import http.client
import json
import urllib.parse

from k7m.viewer.background import BackgroundServer


class Running:
    def __init__(self, port, token, keys, files):
        self.port, self.token, self.keys, self.files = port, token, keys, files

    def get(self, target, host=None):
        """(status, body bytes) of GET ``target``, sent as it stands, with
        the Host header ``host`` (by default the address connected to)."""
        status, _, body = self.answer(target, host)
        return status, body

    def answer(self, target, host=None):
        """(status, headers, body bytes) of GET ``target``."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.putrequest("GET", target, skip_host=host is not None, skip_accept_encoding=True)
            if host is not None:
                connection.putheader("Host", host)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.headers, response.read()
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


def shows_token(text, token):
    """Whether ``text`` holds ``token``, as it is or percent-encoded (once
    or twice, any characters of it)."""
    for _ in range(3):
        if token in text:
            return True
        text = urllib.parse.unquote(text)
    return token in text


@contextlib.contextmanager
def serving(paths, isolate=None):
    """A running viewer of ``paths``, stopped and its files closed on exit."""
    background = BackgroundServer(paths, isolate=isolate)
    try:
        yield Running(background.port, background.viewer.token, background.viewer.served.keys(), background.files)
    finally:
        background.stop()

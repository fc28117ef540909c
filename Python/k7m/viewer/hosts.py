"""The address the viewer listens on, and the Host header it answers.

``--host`` is resolved as the socket layer resolves it, so loopback is known
by the addresses (``127.1``, ``localhost``, ``::1``), not by how it is
spelled; an empty host, which would listen on every interface, is refused.

A page of another site can point its own DNS name at this machine's
loopback (DNS rebinding) and then talk to the viewer as that name; the
browser then sends that name as the Host header. So a request is answered
only when its Host is a name the server was bound to, or one of its
addresses.
"""

from __future__ import annotations

import ipaddress
import re
import socket
from dataclasses import dataclass

Address = ipaddress.IPv4Address | ipaddress.IPv6Address

# name or [IPv6 address], then an optional port; ASCII only
_HOST_HEADER = re.compile(r"(\[[0-9a-f:.]+\]|[^\[\]:]+)(?::[0-9]{1,5})?", re.ASCII)


@dataclass(frozen=True)
class BoundHost:
    """A host resolved for listening: as given, and its addresses."""

    name: str
    addresses: frozenset[Address]

    @property
    def loopback(self) -> bool:
        """Whether every address is on this machine's loopback."""
        return all(a.is_loopback for a in self.addresses)

    @property
    def wildcard(self) -> bool:
        """Whether it listens on every interface (``0.0.0.0``, ``::``)."""
        return any(a.is_unspecified for a in self.addresses)

    def names(self) -> set[str]:
        """The DNS names a browser may reach the server by."""
        names = {_plain(self.name)}
        if self.loopback:
            names.add("localhost")  # browsers and resolvers keep it on loopback
        if self.wildcard:
            names |= {_plain(socket.gethostname()), _plain(socket.getfqdn())}
        return names

    def allows(self, header: str | None) -> bool:
        """Whether a request with the Host header ``header`` is answered."""
        if header is None:
            return False
        match = _HOST_HEADER.fullmatch(header.lower())
        if match is None:
            return False
        host = _plain(match.group(1).strip("[]"))
        address = _address(host)
        if address is None:
            return host in self.names()
        # an address cannot be rebound; an SSH tunnel's end is a loopback one
        return self.wildcard or address in self.addresses or (self.loopback and address.is_loopback)


def _plain(name: str) -> str:
    return name.lower().removesuffix(".")


def _address(text: str) -> Address | None:
    try:
        return ipaddress.ip_address(text.split("%", 1)[0])  # without an IPv6 zone
    except ValueError:
        return None


def resolve(host: str) -> BoundHost:
    """``host`` resolved for listening; ``ValueError`` when it is empty or
    names no address."""
    if not host.strip():
        raise ValueError("--host is empty: name an address (an empty one would listen on every interface)")
    try:
        found = socket.getaddrinfo(host, None, type=socket.SOCK_STREAM, flags=socket.AI_PASSIVE)
    except (OSError, UnicodeError) as e:
        raise ValueError(f"--host {host!r} names no address: {e}") from None
    addresses = {a for a in (_address(str(info[4][0])) for info in found) if a is not None}
    if not addresses:
        raise ValueError(f"--host {host!r} names no IP address")
    return BoundHost(host, frozenset(addresses))

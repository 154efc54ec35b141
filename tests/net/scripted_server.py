#!/usr/bin/python3
"""The scripted HTTP(S) server of the network tests (started by tests/net/scripted_server.cpp).

It serves a route table that the test writes, on port 443 (or another) of the addresses of
the host names it is given, with a certificate made at start from the test network's CA. The
names of "names" are on the certificate; those of "uncertified" are served too but are not,
so a client that checks host names refuses them. Every request is appended to a JSON-lines
file before it is answered, so the test can read it back even when the client gave up.

The route table is read again whenever its file is replaced; reply counts start afresh then.

Started with --config FILE (JSON: names, uncertified, addresses, tls, port, ca_cert, ca_key, folder,
routes, requests, handshakes, log_refusals, connections). Prints "ready" on standard output once
it listens on every address, or "error: ..." and exits 1.

With "connections" (a file), every connection is also noted there as it comes in and again when
its TLS handshake has ended, one JSON line each ({"at": seconds since the epoch, "from":
"address:port", "event": "accepted" | "handshake", and for a handshake "tls" the version agreed
or "error" why it failed}): a harness that shows why a client never asked anything can tell a
client that never connected from one whose handshake stalled or failed.

A harness that cannot read a child's output or signal it (a Windows test under Wine, to which
this is a program of the machine with no process handle) adds:
  --ready-file FILE   the first line goes to FILE (written whole, then renamed into place)
  --stop-file FILE    the server ends once FILE exists
  --owner-lock FILE   the server ends once byte 0 of FILE is no longer locked: the harness
                      holds it for the server's life, and the lock goes with a harness that
                      crashed or was killed, so the server never outlives its test
"""

import argparse
import base64
import json
import os
import socket
import sys
import threading
import time

from stand_in_server import (
    CLIENT_GONE, QuietHandler, Refused, StandInServer, append_json_line, is_ipv4,
    leaf_certificate, openssl, run_until_ended, serve_in_background, tls_context, write_whole)

CHUNK = 64 * 1024


READY_FILE = None


def first_line(text):
    if READY_FILE is None:
        print(text, flush=True)
        return
    write_whole(READY_FILE, text + "\n")


def fail(text):
    first_line("error: " + text)
    sys.exit(1)


def make_own_ca(folder):
    """A CA of this server alone, which nothing trusts: (certificate, key)."""
    key = os.path.join(folder, "own-ca.key")
    cert = os.path.join(folder, "own-ca.crt")
    openssl([
        "openssl", "req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes",
        "-keyout", key, "-out", cert, "-days", "2",
        "-subj", "/O=Quillmere test network/CN=Untrusted CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign",
    ], "the server's own CA")
    return cert, key


def make_certificate(config, names):
    """A leaf certificate for the names, signed by the run's test CA (or the server's own).
    "expired" makes one whose validity ended a day ago; "usage" replaces its extended key
    usage (serverAuth) with another."""
    ca_cert, ca_key = config["ca_cert"], config["ca_key"]
    if config.get("own_ca"):
        ca_cert, ca_key = make_own_ca(config["folder"])
    return leaf_certificate(config["folder"], names, ca_cert, ca_key,
                            usage=config.get("usage", "serverAuth"),
                            expired=bool(config.get("expired")))


class Script:
    """The route table, reloaded when the test replaces its file, and the request record."""

    def __init__(self, routes_path, requests_path, handshakes_path):
        self.routes_path = routes_path
        self.requests_path = requests_path
        self.handshakes_path = handshakes_path
        self.connections_path = None
        self.lock = threading.Lock()
        self.stamp = None
        self.routes = []
        self.counts = []

    def _reload(self):
        st = os.stat(self.routes_path)
        stamp = (st.st_ino, st.st_mtime_ns, st.st_size)
        if stamp == self.stamp:
            return
        with open(self.routes_path, encoding="utf-8") as f:
            self.routes = json.load(f)
        self.counts = [0] * len(self.routes)
        self.stamp = stamp

    def reply_for(self, method, target):
        """The scripted reply for a request, or None when no route matches."""
        path = target.split("?", 1)[0]
        with self.lock:
            self._reload()
            for i, route in enumerate(self.routes):
                if route.get("method", "GET") not in ("*", method):
                    continue
                want = route.get("path", "")
                if route.get("prefix"):
                    hit = target.startswith(want)
                elif "?" in want:
                    hit = target == want
                else:
                    hit = path == want
                if not hit:
                    continue
                replies = route.get("replies") or [{}]
                reply = replies[min(self.counts[i], len(replies) - 1)]
                self.counts[i] += 1
                return reply
        return None

    def note_connection(self, client_address, event, **details):
        if self.connections_path is not None:
            self.record({"at": round(time.time(), 3), "from": "%s:%d" % client_address[:2],
                         "event": event, **details}, self.connections_path)

    def record(self, entry, path=None):
        with self.lock:
            append_json_line(path or self.requests_path, entry)


class Handler(QuietHandler):
    server_version = "ScriptedServer"

    def __getattr__(self, name):
        # Every method name is answered from the script, not only the ones http.server knows.
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";", 1)[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def answer(self):
        server = self.server
        body = self.read_body()
        address, port = self.connection.getsockname()[:2]
        server.script.record({
            "method": self.command,
            "target": self.path,
            "address": address,
            "port": port,
            "tls": server.tls is not None,
            # http.client reads header bytes as Latin-1; hand them on as the UTF-8 they were.
            "headers": [[k, v.encode("latin-1", "replace").decode("utf-8", "replace")]
                        for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        })

        reply = server.script.reply_for(self.command, self.path)
        if reply is None:
            reply = {"status": 404, "body": "no scripted route",
                     "headers": [["Content-Type", "text/plain"]]}
        delay = reply.get("delayMs", 0)
        held_until = reply.get("heldUntil")
        if held_until:
            # The answer waits until the test has seen what it wants to see while the client
            # waits and then makes this file; delayMs caps the wait, so a test that died
            # cannot hold a client for ever.
            end = time.monotonic() + (delay or 60000) / 1000.0
            while not os.path.exists(held_until) and time.monotonic() < end:
                time.sleep(0.05)
        elif delay > 0:
            time.sleep(delay / 1000.0)
        if reply.get("hangUp"):
            self.close_connection = True
            return

        status = reply.get("status", 200)
        size = reply.get("bodyBytes", 0)
        payload = b"" if size else reply.get("body", "").encode("utf-8")
        if not size and "body" not in reply and "status" not in reply:
            payload = b"{}"
        length = size or len(payload)
        no_body = self.command == "HEAD" or status in (204, 304) or 100 <= status < 200

        self.send_response(status)
        headers = reply.get("headers", [])
        if not any(k.lower() == "content-type" for k, _ in headers):
            self.send_header("Content-Type", "application/json")
        for k, v in headers:
            if k.lower() != "content-length":
                self.send_header(k, v)
        if not no_body or self.command == "HEAD":
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if no_body:
            return
        try:
            if size:
                block = b"x" * CHUNK
                left = size
                while left > 0:
                    n = min(left, CHUNK)
                    self.wfile.write(block[:n])
                    left -= n
            else:
                self.wfile.write(payload)
            self.wfile.flush()
        except CLIENT_GONE:
            # A client that stops reading an oversized body is expected.
            self.close_connection = True


class Server(StandInServer):
    request_queue_size = 64
    close_notify = True

    def __init__(self, address, script, tls):
        self.script = script
        super().__init__(address, Handler, tls)

    def accepted(self, client_address):
        self.script.note_connection(client_address, "accepted")

    def refused(self, client_address, error):
        self.script.note_connection(client_address, "handshake", error=str(error))
        if self.script.log_refusals:
            # For a harness that shows this output when its case fails: a client that never
            # asked anything was refused (or refused us) here.
            print(f"handshake with {client_address[0]} failed: {error}", file=sys.stderr, flush=True)

    def handshaken(self, client_address, request):
        self.script.note_connection(client_address, "handshake", tls=request.version())
        self.script.record({"address": request.getsockname()[0],
                            "resumed": request.session_reused},
                           self.script.handshakes_path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--ready-file")
    parser.add_argument("--stop-file")
    parser.add_argument("--owner-lock")
    args = parser.parse_args()
    global READY_FILE
    READY_FILE = args.ready_file
    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)

    names = config.get("names", [])
    uncertified = config.get("uncertified", [])
    if not names:
        fail("no host names")
    use_tls = config.get("tls", True)
    port = config.get("port") or (443 if use_tls else 80)

    tls = None
    if use_tls:
        try:
            tls = tls_context(*make_certificate(config, names))
        except Refused as e:
            fail(str(e))

    script = Script(config["routes"], config["requests"], config["handshakes"])
    script.log_refusals = bool(config.get("log_refusals", False))
    script.connections_path = config.get("connections")
    # Explicit listen addresses stand in for the names' own, for a client that must be shown
    # to connect to an address other than the one DNS gives (the house pin).
    addresses = list(config.get("addresses", []))
    for name in ([] if addresses else names + uncertified):
        try:
            address = name if is_ipv4(name) else socket.gethostbyname(name)
        except OSError:
            fail("unknown host name " + name)
        if address not in addresses:
            addresses.append(address)

    servers = []
    for address in addresses:
        try:
            servers.append(Server((address, port), script, tls))
        except OSError as e:
            fail("cannot listen on %s:%d: %s" % (address, port, e.strerror or e))
    serve_in_background(servers)
    first_line("ready")
    run_until_ended(args.stop_file, args.owner_lock)


if __name__ == "__main__":
    main()

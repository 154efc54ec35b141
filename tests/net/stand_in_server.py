"""What the stand-in servers of the test network have in common (scripted_server.py,
arc_server.py, dns_server.py): the certificate made at start from the run's CA, the HTTPS
server whose TLS handshakes run on each connection's own thread, the file written whole for a
harness that waits for it, the JSON-lines records, and the wait until the server is ended.

Standard library only: it is imported by the scripts beside it, run by /usr/bin/python3.
"""

import fcntl
import json
import os
import socket
import ssl
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# What writing an answer raises when the client has stopped reading or gone.
CLIENT_GONE = (BrokenPipeError, ConnectionResetError, ssl.SSLError, socket.timeout)


class Refused(Exception):
    """The server cannot start; the text says why, for its caller's error line."""


def write_whole(path, text):
    """Writes TEXT to PATH beside it and renames it into place, so a reader that polls for the
    file sees it whole or not at all."""
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def announce_pid(path):
    """The ready file of a server started by the test network: its process id."""
    write_whole(path, "%d\n" % os.getpid())


def append_json_line(path, entry):
    """ENTRY as one compact JSON line at the end of PATH."""
    line = json.dumps(entry, separators=(",", ":")) + "\n"
    with open(path, "a", encoding="utf-8") as f:
        f.write(line)


def is_ipv4(text):
    try:
        socket.inet_aton(text)
        return text.count(".") == 3
    except OSError:
        return False


def openssl(cmd, what):
    """Runs an openssl command; Refused("openssl could not make WHAT: its errors") when it
    fails."""
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise Refused("openssl could not make %s: %s" % (what, done.stderr.strip()))


def leaf_certificate(folder, names, ca_cert, ca_key, usage="serverAuth", expired=False):
    """A P-256 leaf certificate for NAMES (the first is its subject; an IPv4 address goes in
    as an IP name) signed by the CA, in FOLDER/server.crt and .key: (certificate, key).
    USAGE is its extended key usage; EXPIRED makes one whose validity ended a day ago."""
    key = os.path.join(folder, "server.key")
    cert = os.path.join(folder, "server.crt")
    san = ",".join(("IP:" if is_ipv4(n) else "DNS:") + n for n in names)
    extensions = [
        "subjectAltName=" + san,
        "basicConstraints=critical,CA:FALSE",
        "keyUsage=critical,digitalSignature",
        "extendedKeyUsage=" + usage,
    ]
    if expired:
        # openssl req takes no validity in the past; x509 -req takes -days -1.
        request = os.path.join(folder, "server.csr")
        ext = os.path.join(folder, "server.ext")
        with open(ext, "w", encoding="utf-8") as f:
            f.write("[leaf]\n" + "\n".join(extensions) + "\n")
        steps = [
            ["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=" + names[0]],
            ["openssl", "x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key,
             "-set_serial", str(int.from_bytes(os.urandom(8), "big") >> 1), "-days", "-1",
             "-extfile", ext, "-extensions", "leaf", "-out", cert],
        ]
    else:
        steps = [[
            "openssl", "req", "-x509", "-new", "-newkey", "ec",
            "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "2",
            "-subj", "/CN=" + names[0],
            "-CA", ca_cert, "-CAkey", ca_key,
        ] + [arg for e in extensions for arg in ("-addext", e)]]
    for cmd in steps:
        openssl(cmd, "the certificate")
    return cert, key


def tls_context(cert, key):
    """The server side of TLS with that certificate, offering HTTP/1.1 alone (http.server
    speaks nothing newer)."""
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)
    tls.set_alpn_protocols(["http/1.1"])
    return tls


class QuietHandler(BaseHTTPRequestHandler):
    """HTTP/1.1 with keep-alive, and no log on standard error: each server's record file is
    its log."""
    protocol_version = "HTTP/1.1"
    sys_version = ""

    def log_message(self, format, *args):
        pass


class StandInServer(ThreadingHTTPServer):
    """An HTTP server, with TLS when given a context. A subclass sees each connection come in
    (accepted), its handshake fail (refused) or end (handshaken); CLOSE_NOTIFY ends TLS with a
    close_notify before the socket closes."""
    daemon_threads = True
    allow_reuse_address = True
    close_notify = False

    def __init__(self, address, handler, tls):
        self.tls = tls
        super().__init__(address, handler)

    def accepted(self, client_address):
        pass

    def refused(self, client_address, error):
        pass

    def handshaken(self, client_address, request):
        pass

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client that stalls in
        # it (or refuses the certificate) cannot hold up the accept loop.
        request.settimeout(30)
        # Headers and body leave in separate writes; with Nagle's algorithm the second would
        # wait for the client's delayed ACK, adding 40 ms to every answer.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.accepted(client_address)
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                self.refused(client_address, error)
                return
            self.handshaken(client_address, request)
        try:
            super().finish_request(request, client_address)
        except (ConnectionError, ssl.SSLError, socket.timeout):
            pass
        finally:
            if self.tls is not None:
                if self.close_notify:
                    # As a real server does, so that a hang-up reads as an empty reply rather
                    # than a broken stream; bounded, since the client may never answer it.
                    try:
                        request.settimeout(1)
                        request.unwrap()
                    except (OSError, ValueError):
                        pass
                try:
                    request.close()
                except OSError:
                    pass

    def handle_error(self, request, client_address):
        pass


def serve_in_background(servers):
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()


def owner_gone(path):
    """True when nobody holds byte 0 of path (the harness that started this server is gone)."""
    try:
        with open(path, "rb+") as f:
            fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB, 1, 0)
            return True
    except FileNotFoundError:
        return True
    except OSError:
        return False


def wait_for_end(stop_file, owner_lock):
    """Returns when the stop file appears or the owner's lock is released."""
    while True:
        if stop_file and os.path.exists(stop_file):
            return
        if owner_lock and owner_gone(owner_lock):
            return
        time.sleep(0.05)


def run_until_ended(stop_file=None, owner_lock=None):
    """Serves until the server is ended, and never returns.

    With a stop file or an owner's lock (a harness that cannot signal its child: a Windows
    test under Wine), it ends at once when the file appears or the lock is let go, whatever
    connection threads are still in flight. Without, it ends by a signal: SIGTERM's default
    action ends the process at once, which a clean shutdown of each server would not. No
    handler is set, so a signal the starter ignores (SIGINT, for the test network's servers
    while `scripts/testnet shell` runs) stays ignored. Standard input is not used: the wait is
    on an event that is never set."""
    if stop_file or owner_lock:
        wait_for_end(stop_file, owner_lock)
        os._exit(0)
    threading.Event().wait()

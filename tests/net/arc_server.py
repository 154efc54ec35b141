#!/usr/bin/python3
"""The transaction broadcaster of the test network: a stand-in for a public ARC broadcaster.

Speaks the part of ARC's API that payers and the plugin use: POST /v1/tx with the
transaction as raw bytes (application/octet-stream), as hex text (text/plain) or as
{"rawTx": hex} (application/json), in plain, Extended Format or BEEF (V1, V2, Atomic), and
GET /v1/tx/{txid} and GET /v1/policy. It parses what it is given and, like a public one:

  - refuses a plain transaction whose parents it does not know (460 "Not extended format");
    it knows every transaction it accepted and every one that came inside a BEEF;
  - answers a transaction it has already accepted with its status, as known, not again;
  - answers a second spend of an output it has seen spent with DOUBLE_SPEND_ATTEMPTED;
  - refuses what does not parse (463, or 400 for a body it cannot read at all).

Scripts and signatures are not checked: the tests need a network that keeps what it was
given, not a node.

Files, in the folder given (scripts/testnet makes it $QUILLMERE_TESTNET/arc):
  accepted.jsonl  one line per transaction accepted: {"txid", "hex" (its plain form), "format"}
  requests.jsonl  one line per request: {"method", "target", "contentType", "body" (Base64),
                  "status", "reply"}; written before the reply leaves
  force.json      read for every request when it exists: an object from txid (or "*", any
                  transaction) to a forced reply instead of the normal one:
                    {"status": 500}                   that HTTP status, ARC's error body
                    {"txStatus": "REJECTED", "extraInfo": "..."}
                                                      HTTP 200 with that status
                    {"delayMs": 15000}                waits first; with nothing else, the
                                                      normal reply follows
                    {"trickleMs": 500, ...}           sends the reply (the forced one with
                                                      it, else the normal one) a byte at a
                                                      time, head included, that far apart
                  A forced refusal accepts nothing.

Started by scripts/testnet with --name, --ca-cert, --ca-key, --folder and --ready (a file
written once it listens); it runs until the test network's teardown ends it.
"""

import argparse
import base64
import binascii
import datetime
import hashlib
import json
import os
import socket
import sys
import threading
import time

from stand_in_server import (
    CLIENT_GONE, QuietHandler, Refused, StandInServer, announce_pid, append_json_line,
    leaf_certificate, run_until_ended, serve_in_background, tls_context)

# A body larger than this is not read: nothing a test sends comes near it.
BODY_LIMIT = 32 * 1024 * 1024

SUCCESS_STATUS = "SEEN_ON_NETWORK"

ERRORS = {
    400: ("Bad request", "The request seems to be malformed and cannot be processed"),
    404: ("Not found", "The requested resource could not be found"),
    409: ("Generic error", "Transaction could not be processed"),
    460: ("Not extended format", "Transaction is not in extended format, missing input scripts"),
    462: ("Invalid inputs", "Transaction is invalid because the inputs are non-existent or spent"),
    463: ("Malformed transaction", "Transaction is malformed and cannot be processed"),
    500: ("Internal server error", "The server could not answer"),
}


class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def take(self, n):
        if n < 0 or n > self.left():
            raise Malformed("cut short")
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def uint(self, n):
        return int.from_bytes(self.take(n), "little")

    def varint(self):
        first = self.uint(1)
        if first < 0xFD:
            return first
        size = {0xFD: 2, 0xFE: 4, 0xFF: 8}[first]
        value = self.uint(size)
        if value < {2: 0xFD, 4: 0x10000, 8: 0x100000000}[size]:
            raise Malformed("non-canonical length")
        return value

    def count(self, smallest):
        """A count of items of at least `smallest` bytes each, which must fit what is left."""
        n = self.varint()
        if n * smallest > self.left():
            raise Malformed("count beyond the data")
        return n


def varint_bytes(n):
    if n < 0xFD:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + n.to_bytes(2, "little")
    if n <= 0xFFFFFFFF:
        return b"\xfe" + n.to_bytes(4, "little")
    return b"\xff" + n.to_bytes(8, "little")


def txid_of(raw):
    return hashlib.sha256(hashlib.sha256(raw).digest()).digest()[::-1].hex()


def read_tx(reader):
    """One transaction: {"txid", "raw" (plain form), "inputs", "outputs", "extended"}."""
    start = reader.at
    version = reader.take(4)
    extended = reader.data[reader.at:reader.at + 6] == b"\x00\x00\x00\x00\x00\xef"
    if extended:
        reader.take(6)
    plain = bytearray(version)
    n_in = reader.count(41)
    plain += varint_bytes(n_in)
    inputs = []
    for _ in range(n_in):
        prev = reader.take(32)
        index = reader.uint(4)
        script = reader.take(reader.varint())
        sequence = reader.take(4)
        plain += prev + index.to_bytes(4, "little") + varint_bytes(len(script)) + script + sequence
        entry = {"prev": prev[::-1].hex(), "index": index}
        if extended:
            entry["satoshis"] = reader.uint(8)
            entry["script"] = reader.take(reader.varint())
        inputs.append(entry)
    n_out = reader.count(9)
    plain += varint_bytes(n_out)
    outputs = []
    for _ in range(n_out):
        satoshis = reader.uint(8)
        script = reader.take(reader.varint())
        plain += satoshis.to_bytes(8, "little") + varint_bytes(len(script)) + script
        outputs.append({"satoshis": satoshis, "script": script})
    plain += reader.take(4)
    if not extended and bytes(plain) != reader.data[start:reader.at]:
        raise Malformed("not a canonical transaction")
    raw = bytes(plain)
    return {"txid": txid_of(raw), "raw": raw, "inputs": inputs, "outputs": outputs,
            "extended": extended}


def skip_bump(reader):
    """A BUMP (merkle path): returns the txids it marks as the client's."""
    reader.varint()  # block height
    height = reader.uint(1)
    marked = []
    for _ in range(height):
        for _ in range(reader.count(2)):
            reader.varint()  # offset
            flags = reader.uint(1)
            if flags & 1:
                continue  # duplicate of its sibling: no hash
            digest = reader.take(32)
            if flags & 2:
                marked.append(digest[::-1].hex())
    return marked


def read_beef(data):
    """(subject, [every full transaction in it], {txids with a merkle path})."""
    reader = Reader(data)
    subject_id = None
    magic = reader.take(4)
    if magic == b"\x01\x01\x01\x01":
        subject_id = reader.take(32)[::-1].hex()
        magic = reader.take(4)
    if magic not in (b"\x01\x00\xbe\xef", b"\x02\x00\xbe\xef"):
        raise Malformed("not BEEF")
    v2 = magic[0] == 2
    n_bumps = reader.count(2)
    mined = set()
    for _ in range(n_bumps):
        mined.update(skip_bump(reader))
    txs = []
    for _ in range(reader.count(1 if v2 else 11)):
        if v2:
            kind = reader.uint(1)
            if kind == 2:
                reader.take(32)
                continue
            if kind not in (0, 1):
                raise Malformed("unknown transaction kind")
            tx = read_tx(reader)
            if kind == 1:
                if reader.varint() >= n_bumps:
                    raise Malformed("no such BUMP")
                mined.add(tx["txid"])
        else:
            tx = read_tx(reader)
            if reader.uint(1):
                if reader.varint() >= n_bumps:
                    raise Malformed("no such BUMP")
                mined.add(tx["txid"])
        txs.append(tx)
    if reader.left() != 0 or not txs:
        raise Malformed("not BEEF")
    subject = txs[-1]
    if subject_id is not None:
        found = [tx for tx in txs if tx["txid"] == subject_id]
        if not found:
            raise Malformed("the subject of the Atomic BEEF is not in it")
        subject = found[0]
    return subject, txs, mined


def parse_submission(data):
    """(format, subject, [transactions that come with it], {txids with a merkle path})."""
    if data[:4] in (b"\x01\x00\xbe\xef", b"\x02\x00\xbe\xef", b"\x01\x01\x01\x01"):
        return ("beef",) + read_beef(data)
    reader = Reader(data)
    tx = read_tx(reader)
    if reader.left() != 0:
        raise Malformed("bytes after the transaction")
    return ("ef" if tx["extended"] else "raw"), tx, [tx], set()


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%fZ")


def error_body(status, txid="", extra=""):
    title, detail = ERRORS.get(status, ERRORS[409])
    return {"detail": detail, "extraInfo": extra, "instance": None, "status": status,
            "title": title, "txid": txid or None,
            "type": "https://bitcoin-sv.github.io/arc/#/errors?id=_%d" % status}


def status_body(txid, tx_status, extra=""):
    return {"blockHash": "", "blockHeight": 0, "competingTxs": None, "extraInfo": extra,
            "merklePath": "", "status": 200, "timestamp": now_text(), "title": "OK",
            "txStatus": tx_status, "txid": txid}


class Network:
    """What the broadcaster knows: transactions seen, outputs spent, what it accepted."""

    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.known = {}     # txid -> plain bytes, of everything it has seen whole
        self.status = {}    # txid -> txStatus, of what it accepted
        self.spent = {}     # "txid:index" -> the txid that spends it

    def path(self, name):
        return os.path.join(self.folder, name)

    def forced(self, txid):
        try:
            with open(self.path("force.json"), encoding="utf-8") as f:
                table = json.load(f)
        except (FileNotFoundError, ValueError):
            return None
        if not isinstance(table, dict):
            return None
        reply = table.get(txid, table.get("*"))
        return reply if isinstance(reply, dict) else None

    def append(self, name, entry):
        append_json_line(self.path(name), entry)

    def submit(self, data):
        """(HTTP status, reply object, ms between the reply's bytes or 0) for one submitted
        transaction."""
        try:
            fmt, tx, txs, mined = parse_submission(data)
        except Malformed as e:
            return 463, error_body(463, extra=str(e)), 0
        force = self.forced(tx["txid"]) or {}
        status, reply = self.settle(fmt, tx, txs, mined, force)
        trickle = force.get("trickleMs", 0)
        return status, reply, trickle if isinstance(trickle, (int, float)) and trickle > 0 else 0

    def settle(self, fmt, tx, txs, mined, force):
        txid = tx["txid"]
        if force:
            delay = force.get("delayMs", 0)
            if delay > 0:
                time.sleep(delay / 1000.0)
            if "status" in force and force["status"] != 200:
                return force["status"], error_body(force["status"], txid, force.get("extraInfo", ""))
            if "txStatus" in force:
                return 200, status_body(txid, force["txStatus"], force.get("extraInfo", ""))
        with self.lock:
            if txid in self.status:
                return 200, status_body(txid, self.status[txid])
            if not tx["inputs"] or not tx["outputs"]:
                return 463, error_body(463, txid, "a transaction needs inputs and outputs")
            # What came with it is part of the network from now on, whatever becomes of it.
            for other in txs:
                if other is not tx:
                    self.known.setdefault(other["txid"], other["raw"])
            # A mined transaction needs no parents: its merkle path stands for them.
            for entry in ([] if txid in mined else tx["inputs"]):
                if fmt != "ef" and entry["prev"] not in self.known:
                    return 460, error_body(460, txid, "parent transaction %s not found" % entry["prev"])
            for entry in tx["inputs"]:
                outpoint = "%s:%d" % (entry["prev"], entry["index"])
                other = self.spent.get(outpoint)
                if other is not None and other != txid:
                    reply = status_body(txid, "DOUBLE_SPEND_ATTEMPTED")
                    reply["competingTxs"] = [other]
                    return 200, reply
            for entry in tx["inputs"]:
                self.spent["%s:%d" % (entry["prev"], entry["index"])] = txid
            self.known[txid] = tx["raw"]
            self.status[txid] = "MINED" if txid in mined else SUCCESS_STATUS
            self.append("accepted.jsonl", {"txid": txid, "hex": tx["raw"].hex(), "format": fmt})
            return 200, status_body(txid, self.status[txid])

    def lookup(self, txid):
        with self.lock:
            if txid in self.status:
                return 200, status_body(txid, self.status[txid])
            if txid in self.known:
                return 200, status_body(txid, "MINED")
        return 404, error_body(404, txid)


def transaction_bytes(content_type, body):
    """The submitted bytes, or None when the body cannot be read as ARC reads it."""
    kind = content_type.split(";", 1)[0].strip().lower()
    try:
        if kind == "application/octet-stream":
            return body
        if kind == "text/plain":
            return binascii.unhexlify(body.strip())
        if kind == "application/json":
            value = json.loads(body.decode("utf-8"))
            if isinstance(value, dict) and isinstance(value.get("rawTx"), str):
                return binascii.unhexlify(value["rawTx"])
    except (ValueError, binascii.Error, UnicodeDecodeError):
        return None
    return None


class Handler(QuietHandler):
    server_version = "ArcStandIn"

    def reply(self, status, body, raw=b"", trickle_ms=0):
        payload = raw or json.dumps(body, separators=(",", ":")).encode("utf-8")
        if trickle_ms > 0:
            self.trickle(status, payload, trickle_ms)
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        try:
            self.wfile.write(payload)
            self.wfile.flush()
        except CLIENT_GONE:
            # A client that gave up waiting (the plugin's time limit) is expected.
            self.close_connection = True

    def trickle(self, status, payload, trickle_ms):
        """The whole reply a byte at a time: a client that gives each read its own time limit
        never gives up on it."""
        data = ("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                % (status, self.responses.get(status, ("Error",))[0], len(payload))).encode("ascii")
        data += payload
        self.close_connection = True
        try:
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(trickle_ms / 1000.0)
        except CLIENT_GONE:
            pass

    def record(self, body, status, reply):
        self.server.network.append("requests.jsonl", {
            "method": self.command,
            "target": self.path,
            "contentType": self.headers.get("Content-Type", ""),
            "body": base64.b64encode(body).decode("ascii"),
            "status": status,
            "reply": reply,
        })

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/v1/policy":
            status, reply = 200, {"policy": {"maxscriptsizepolicy": 500000,
                                             "maxtxsigopscountspolicy": 4294967295,
                                             "maxtxsizepolicy": 10000000,
                                             "miningFee": {"bytes": 1000, "satoshis": 1}},
                                  "timestamp": now_text()}
        elif path.startswith("/v1/tx/"):
            status, reply = self.server.network.lookup(path[len("/v1/tx/"):].lower())
        else:
            status, reply = 404, error_body(404)
        self.record(b"", status, reply)
        self.reply(status, reply)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > BODY_LIMIT:
            self.close_connection = True
            self.reply(400, error_body(400, extra="body too large"))
            return
        body = self.rfile.read(length) if length else b""
        trickle_ms = 0
        if self.path.split("?", 1)[0] != "/v1/tx":
            status, reply = 404, error_body(404)
        else:
            data = transaction_bytes(self.headers.get("Content-Type", ""), body)
            if not data:
                status, reply = 400, error_body(400, extra="error parsing transaction from request")
            else:
                status, reply, trickle_ms = self.server.network.submit(data)
        self.record(body, status, reply)
        self.reply(status, reply, trickle_ms=trickle_ms)


class Server(StandInServer):
    def __init__(self, address, network, tls):
        self.network = network
        super().__init__(address, Handler, tls)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--address", help="default: the name's address")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--ca-cert", required=True)
    parser.add_argument("--ca-key", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--ready", required=True, help="file written once it listens")
    args = parser.parse_args()

    os.makedirs(args.folder, exist_ok=True)
    for name in ("accepted.jsonl", "requests.jsonl"):
        open(os.path.join(args.folder, name), "a").close()
    try:
        tls = tls_context(*leaf_certificate(args.folder, [args.name], args.ca_cert, args.ca_key))
    except Refused as e:
        sys.exit("arc_server: " + str(e))
    address = args.address or socket.gethostbyname(args.name)
    server = Server((address, args.port), Network(args.folder), tls)
    serve_in_background([server])

    announce_pid(args.ready)
    # Runs until the test network's teardown ends it.
    run_until_ended()


if __name__ == "__main__":
    main()

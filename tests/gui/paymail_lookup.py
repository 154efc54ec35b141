#!/usr/bin/python3
"""A paymail lookup made from outside the program, as any paying wallet would make it.

  paymail_lookup.py resolves NAME IDENTITY_KEY ADDRESS
      the host's capabilities, the "pki" public key and a one-satoshi payment destination;
      exits 0 only when the key is IDENTITY_KEY and the destination pays ADDRESS
  paymail_lookup.py gone NAME
      exits 0 only when the host no longer answers for NAME

Runs inside the test network (the name's host answers there, with the run's CA).
"""

import hashlib
import json
import ssl
import sys
import urllib.error
import urllib.request
from datetime import datetime, timezone

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def base58check(payload):
    data = payload + hashlib.sha256(hashlib.sha256(payload).digest()).digest()[:4]
    number = int.from_bytes(data, "big")
    text = ""
    while number:
        number, digit = divmod(number, 58)
        text = ALPHABET[digit] + text
    return "1" * (len(data) - len(data.lstrip(b"\0"))) + text


def fetch(url, body=None):
    request = urllib.request.Request(url, data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json",
                                              "Accept": "application/json"})
    with urllib.request.urlopen(request, timeout=20, context=ssl.create_default_context()) as reply:
        return json.loads(reply.read().decode("utf-8"))


def fill(template, alias, domain):
    return (template.replace("{alias}", alias).replace("{domain.tld}", domain)
            .replace("{domain}", domain))


def capabilities(domain):
    document = fetch("https://%s/.well-known/bsvalias" % domain)
    caps = document.get("capabilities", {})
    print("lookup: capabilities of %s: %s" % (domain, ", ".join(sorted(caps))))
    return caps


def resolves(name, identity, address):
    alias, domain = name.split("@", 1)
    caps = capabilities(domain)
    pki = fetch(fill(caps["pki"], alias, domain))
    print("lookup: pki %s -> %s" % (name, pki.get("pubkey")))
    now = datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
    destination = fetch(fill(caps["paymentDestination"], alias, domain),
                        {"senderName": "lookup", "senderHandle": "lookup@" + domain, "dt": now,
                         "amount": 1, "purpose": "check the published name"})
    print("lookup: payment destination %s -> %s" % (name, json.dumps(destination, sort_keys=True)))
    # The standard answer is a P2PKH output script; this host gives the address itself.
    script = destination.get("output", "")
    paid = destination.get("address")
    if len(script) == 50 and script.startswith("76a914") and script.endswith("88ac"):
        paid = base58check(b"\0" + bytes.fromhex(script[6:46]))
    print("lookup: pays %s" % paid)
    ok = pki.get("pubkey") == identity and paid == address
    print("lookup: %s %s" % (name, "matches the wallet's key and address" if ok else "DOES NOT MATCH"))
    return ok


def gone(name):
    alias, domain = name.split("@", 1)
    caps = capabilities(domain)
    try:
        pki = fetch(fill(caps["pki"], alias, domain))
    except urllib.error.HTTPError as error:
        print("lookup: pki %s -> HTTP %d: no longer served" % (name, error.code))
        return error.code == 404
    print("lookup: pki %s still answers %s" % (name, pki))
    return False


def main():
    try:
        if sys.argv[1:2] == ["resolves"] and len(sys.argv) == 5:
            return 0 if resolves(*sys.argv[2:5]) else 1
        if sys.argv[1:2] == ["gone"] and len(sys.argv) == 3:
            return 0 if gone(sys.argv[2]) else 1
    except (OSError, ValueError, KeyError) as error:
        print("lookup: failed: %s" % error)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())

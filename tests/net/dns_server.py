#!/usr/bin/python3
"""The DNS server of the test network.

Answers, authoritatively and for every name, exactly the records of two zone files: the base
records (the hosts of the test network) and the records of the running test. Both files are
read again for every query, so a test changes the answers by rewriting its file. Answers keep
the order of the file: the client's choice among SRV answers depends on that order, and a
server that rotates answers (as dnsmasq does) would make those cases flaky.

For a name and type that the test's file sets, its records replace the base records. A name
without any record answers NXDOMAIN. Nothing is ever forwarded.
"""

import argparse
import sys

from dnslib import EDNS0, QTYPE, RCODE, RR
from dnslib.server import BaseResolver, DNSServer

from stand_in_server import announce_pid, run_until_ended

# The usual EDNS payload size: a larger answer over UDP comes back truncated, as from a real
# server.
UDP_PAYLOAD = 1232


def read_zone(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    return list(RR.fromZone(text, origin="."))


class ZoneFileResolver(BaseResolver):
    def __init__(self, base_path, records_path):
        self.base_path = base_path
        self.records_path = records_path

    def records(self):
        test = read_zone(self.records_path)
        overridden = {(rr.rname, rr.rtype) for rr in test}
        base = [rr for rr in read_zone(self.base_path) if (rr.rname, rr.rtype) not in overridden]
        return base + test

    def resolve(self, request, handler):
        reply = request.reply()
        reply.header.aa = 1
        reply.header.ra = 0
        try:
            rrs = self.records()
        except Exception as e:  # a malformed zone line written by a test
            print("dns_server: cannot read records: %s" % e, file=sys.stderr)
            reply.header.rcode = RCODE.SERVFAIL
            return reply
        qname = request.q.qname
        qtype = request.q.qtype
        named = [rr for rr in rrs if rr.rname == qname]
        if not named:
            reply.header.rcode = RCODE.NXDOMAIN
            return reply
        for rr in named:
            if qtype == QTYPE.ANY or rr.rtype == qtype:
                reply.add_answer(rr)
        # As real servers do, the addresses of SRV targets that it knows go in the additional
        # section: a client must take its answers from the answer section alone.
        targets = [rr.rdata.target for rr in reply.rr if rr.rtype == QTYPE.SRV]
        for rr in rrs:
            if rr.rtype == QTYPE.A and rr.rname in targets:
                reply.add_ar(rr)
        if handler.protocol == "udp" and len(reply.pack()) > UDP_PAYLOAD:
            # Truncated the way resolvers expect: the question stays (glibc drops a reply
            # whose question does not match its query), no records, TC set; the resolver
            # then asks again over TCP.
            reply = request.reply()
            reply.header.aa = 1
            reply.header.ra = 0
            reply.header.tc = 1
        # A query with EDNS gets an OPT record back, as from a real server. Wine's DnsQuery
        # refuses a reply that ends with an SRV target's name; the OPT record ends it instead.
        if any(rr.rtype == QTYPE.OPT for rr in request.ar):
            reply.add_ar(EDNS0(udp_len=UDP_PAYLOAD))
        return reply


class QuietLogger:
    """Queries are not logged: the tests read their answers, not a log."""

    def __getattr__(self, name):
        return lambda *args, **kwargs: None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, default=53)
    parser.add_argument("--base", required=True)
    parser.add_argument("--records", required=True)
    parser.add_argument("--ready", required=True, help="file written once both sockets listen")
    args = parser.parse_args()

    resolver = ZoneFileResolver(args.base, args.records)
    logger = QuietLogger()
    servers = [
        DNSServer(resolver, address=args.address, port=args.port, logger=logger),
        DNSServer(resolver, address=args.address, port=args.port, logger=logger, tcp=True),
    ]
    for s in servers:
        s.start_thread()

    announce_pid(args.ready)
    # Runs until the test network's teardown ends it: a clean shutdown of both servers would
    # take half a second each. A Ctrl-C in `scripts/testnet shell` must not end it: the script
    # started it with SIGINT ignored, and that stays so.
    run_until_ended()


if __name__ == "__main__":
    main()

"""Unit tests of the parts of testnet.py that need no root: the hosts file and the command's
environment. The network itself is checked by running the network suites inside it."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import testnet  # noqa: E402

# Comments, a blank and a blanks-only line, an indented comment, tabs, two names on a line,
# and no newline at the end.
HOSTS = ("# the hosts\n"
         "127.0.0.10  shop.test www.shop.test\n"
         "\n"
         "   \t\n"
         "   # 127.0.0.99 hidden.test\n"
         "127.0.0.40\tarc.test\n"
         "127.0.0.41 wallet.test")


class HostsTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.path = Path(folder.name) / "hosts"
        self.path.write_text(HOSTS)

    def test_lines_and_records(self):
        lines = testnet.host_lines(self.path)
        self.assertEqual(lines, ["127.0.0.10  shop.test www.shop.test", "127.0.0.40\tarc.test",
                                 "127.0.0.41 wallet.test"])
        self.assertEqual(testnet.zone_records(lines), [
            "shop.test. 60 IN A 127.0.0.10\n", "www.shop.test. 60 IN A 127.0.0.10\n",
            "arc.test. 60 IN A 127.0.0.40\n", "wallet.test. 60 IN A 127.0.0.41\n"])

    def test_host_address(self):
        cases = [
            ("arc.test", "127.0.0.40"),
            ("www.shop.test", "127.0.0.10"),
            ("wallet.test", "127.0.0.41"),
            ("hidden.test", None),  # only in a comment
            ("127.0.0.10", None),  # an address is no name
            ("shop", None),
        ]
        for host, address in cases:
            with self.subTest(host=host):
                self.assertEqual(testnet.host_address(self.path, host), address)


class InsideEnvTest(unittest.TestCase):
    def test_certificate_overrides_outside_etc_ssl_go(self):
        run = "/dev/shm/quillmere-testnet-qm-7.abc"
        cases = [
            ({}, []),
            ({"SSL_CERT_FILE": "/etc/ssl/certs/ca-certificates.crt",
              "SSL_CERT_DIR": "/etc/ssl/certs", "HOME": "/root"}, []),
            ({"SSL_CERT_FILE": "/opt/ca.pem", "CURL_CA_BUNDLE": "/etc/ssl/x.pem",
              "REQUESTS_CA_BUNDLE": "/etc/sslother/ca.pem", "SSL_CERT_DIR": ""},
             ["-u", "SSL_CERT_FILE", "-u", "REQUESTS_CA_BUNDLE"]),
            ({"SSL_CERT_DIR": "/etc/ssl"}, ["-u", "SSL_CERT_DIR"]),  # the folder itself, too
        ]
        for environ, unset in cases:
            with self.subTest(environ=environ):
                self.assertEqual(testnet.inside_env(run, "qm-7", environ),
                                 [*unset, f"QUILLMERE_TESTNET={run}",
                                  "QUILLMERE_TESTNET_NAME=qm-7"])


if __name__ == "__main__":
    unittest.main()

"""Unit tests of run_case.py: /usr/bin/python3 -m unittest discover -s tests/gui -p 'test_*.py'"""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_case  # noqa: E402

ENTRY = str(Path(__file__).resolve().parent / "run-case")


class CommandLine(unittest.TestCase):
    """A wrong command line ends before anything is made, with exit code 1 and one message."""

    def test_wrong_command_lines(self):
        with tempfile.NamedTemporaryFile() as exe:
            cases = [
                ([], "run-case: usage: run-case CASE --driver EXE --app EXE --kivo-sim EXE"
                     " [--shots DIR]"),
                (["layout-96", "--bogus", "x"], "run-case: unknown option --bogus"),
                (["layout-96", "--driver"], "run-case: option --driver needs a value"),
                (["layout-96", "--driver", exe.name, "--app", exe.name],
                 "run-case: no such program: ''"),
                (["layout-96", "--driver", exe.name, "--app", exe.name, "--kivo-sim", exe.name,
                  "--install", "/no/such/setup.exe"],
                 "run-case: no such program: '/no/such/setup.exe'"),
            ]
            for argv, message in cases:
                with self.subTest(argv=argv):
                    done = subprocess.run(["bash", ENTRY, *argv], stdin=subprocess.DEVNULL,
                                          capture_output=True, text=True, timeout=30)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr, message + "\n")
                    self.assertEqual(done.stdout, "")


class Connections(unittest.TestCase):
    """What a failing case shows of the connections its site's server had."""

    def lines(self, notes):
        return run_case.connection_lines("".join(json.dumps(n) + "\n" for n in notes), 100.0)

    def test_none(self):
        self.assertEqual(self.lines([]), ["no connection reached it"])
        self.assertEqual(run_case.connection_lines(None, 100.0), ["no connection reached it"])

    def test_each_connection_with_its_handshake(self):
        notes = [
            {"at": 101.25, "from": "127.0.0.1:5000", "event": "accepted"},
            {"at": 102.0, "from": "127.0.0.1:5001", "event": "accepted"},
            {"at": 103.0, "from": "127.0.0.1:5002", "event": "accepted"},
            {"at": 101.5, "from": "127.0.0.1:5000", "event": "handshake", "tls": "TLSv1.3"},
            {"at": 102.5, "from": "127.0.0.1:5001", "event": "handshake",
             "error": "[SSL: TLSV1_ALERT_UNKNOWN_CA] tlsv1 alert unknown ca"},
        ]
        self.assertEqual(self.lines(notes), [
            "connections it had: 3",
            "  from 127.0.0.1:5000, accepted at 1.2 s: TLS handshake done at 1.5 s (TLSv1.3)",
            "  from 127.0.0.1:5001, accepted at 2.0 s: TLS handshake failed at 2.5 s:"
            " [SSL: TLSV1_ALERT_UNKNOWN_CA] tlsv1 alert unknown ca",
            "  from 127.0.0.1:5002, accepted at 3.0 s: its TLS handshake had not ended",
        ])

    def test_a_torn_last_line_is_left_out(self):
        text = json.dumps({"at": 101.0, "from": "127.0.0.1:5000", "event": "accepted"}) + '\n{"at'
        self.assertEqual(run_case.connection_lines(text, 100.0)[0], "connections it had: 1")


if __name__ == "__main__":
    unittest.main()

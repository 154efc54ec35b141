"""Unit tests of supervise.py: /usr/bin/python3 -m unittest discover -s tests/harness"""

import contextlib
import io
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import supervise  # noqa: E402
from supervise import Fail  # noqa: E402

PYTHON = sys.executable


def script(code):
    return [PYTHON, "-c", textwrap.dedent(code)]


class Folder(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.folder = Path(self._folder.name)
        self.addCleanup(self._folder.cleanup)
        self.procs = []
        self.addCleanup(self._end_all)

    def _end_all(self):
        for proc in self.procs:
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()

    def start(self, cmd, log="log", **options):
        proc = supervise.start(cmd, self.folder / log if log else None, **options)
        self.procs.append(proc)
        return proc


class AliveTest(Folder):
    def test_running_zombie_and_gone(self):
        proc = self.start(["sleep", "30"])
        self.assertTrue(supervise.alive(proc.pid))
        proc.kill()
        # Not reaped yet: a zombie counts as gone.
        supervise.wait_until(lambda: not supervise.alive(proc.pid), 5, "zombie seen as alive")
        self.assertIsNone(proc.returncode)
        proc.wait()
        self.assertFalse(supervise.alive(proc.pid))
        self.assertFalse(supervise.alive(2 ** 22 + 1))  # above any pid_max


class StartTest(Folder):
    def test_log_environment_folder_and_own_group(self):
        proc = self.start(script("""
            import os, sys
            print(os.environ.get("QM_PROBE"), os.getcwd(), os.getpgid(0) == os.getpid(), flush=True)
            print("to stderr", file=sys.stderr, flush=True)
            print(sys.stdin.read() == "")
        """), env={"QM_PROBE": "seen", "PATH": os.environ["PATH"]}, cwd=self.folder)
        self.assertEqual(proc.wait(10), 0)
        self.assertEqual((self.folder / "log").read_text().split("\n"),
                         [f"seen {self.folder.resolve()} True", "to stderr", "True", ""])
        self.assertEqual(proc.log_path, str(self.folder / "log"))

    def test_same_group_without_new_session_and_passed_descriptor(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        proc = self.start(script(f"""
            import os
            os.write({write_end}, str(os.getpgid(0)).encode())
        """), new_session=False, pass_fds=(write_end,))
        os.close(write_end)
        self.assertEqual(proc.wait(10), 0)
        self.assertEqual(int(os.read(read_end, 100)), os.getpgid(0))

    def test_missing_program_fails(self):
        with self.assertRaises(Fail) as caught:
            supervise.start([str(self.folder / "nowhere")], self.folder / "log")
        self.assertIn("cannot start", caught.exception.message)


class WaitTest(Folder):
    def test_wait_until_returns_the_value(self):
        calls = []

        def third_time():
            calls.append(1)
            return "done" if len(calls) >= 3 else None

        self.assertEqual(supervise.wait_until(third_time, 5, "never", interval=0.01), "done")

    def test_wait_until_times_out_with_what(self):
        started = time.monotonic()
        with self.assertRaises(Fail) as caught:
            supervise.wait_until(lambda: False, 0.2, "the thing did not happen")
        self.assertEqual(caught.exception.message, "the thing did not happen")
        self.assertLess(time.monotonic() - started, 2)

    def test_wait_until_notes_a_dead_process_and_its_log(self):
        proc = self.start(script("""
            import sys
            print("bad configuration line 3")
            sys.exit(4)
        """))
        started = time.monotonic()
        with self.assertRaises(Fail) as caught:
            supervise.wait_until(lambda: False, 30, "the server did not start", proc=proc)
        self.assertLess(time.monotonic() - started, 10)  # at its death, not the timeout
        message = caught.exception.message
        self.assertTrue(message.startswith("the server did not start: "), message)
        self.assertIn("exited with code 4", message)
        self.assertIn("bad configuration line 3", message)

    def test_wait_for_line(self):
        cases = [
            # (what the server writes, ready line or the text the Fail holds)
            ("starting\nready 127.0.0.1:443\n", "ready 127.0.0.1:443"),
            ("starting\nerror: address in use\nready\n", Fail("error: address in use")),
            ("starting\n", Fail("no line 'ready'")),
        ]
        for index, (text, expected) in enumerate(cases):
            with self.subTest(text=text):
                path = self.folder / f"out{index}"
                path.write_text(text)
                if isinstance(expected, Fail):
                    with self.assertRaises(Fail) as caught:
                        supervise.wait_for_line(path, "ready", "error", 0.2)
                    self.assertIn(str(expected), caught.exception.message)
                    self.assertIn("starting", caught.exception.message)
                else:
                    self.assertEqual(supervise.wait_for_line(path, "ready", "error", 5),
                                     expected)

    def test_wait_for_line_written_later(self):
        proc = self.start(script("""
            import time
            time.sleep(0.3)
            print("ready now", flush=True)
            time.sleep(30)
        """))
        self.assertEqual(
            supervise.wait_for_line(self.folder / "log", "ready", "error", 10, proc=proc),
            "ready now")


class StopTest(Folder):
    def test_term_ends_the_whole_group(self):
        # A grandchild that takes a while to end on TERM, after its parent is gone.
        slow = ("import signal, sys, time\n"
                "signal.signal(signal.SIGTERM, lambda *_: (time.sleep(0.3), sys.exit(0)))\n"
                "print('armed', flush=True)\n"
                "time.sleep(60)\n")
        proc = self.start(["sh", "-c", f'"{PYTHON}" -c "$0" & sleep 60 & wait', slow])
        supervise.wait_for_line(self.folder / "log", "armed", None, 10, proc=proc)
        supervise.wait_until(lambda: len(supervise.group_members(proc.pid)) == 3, 5,
                             "the children did not start")
        members = supervise.group_members(proc.pid)
        self.assertIs(supervise.stop(proc, 5), True)
        self.assertIsNotNone(proc.returncode)
        self.assertEqual([pid for pid in members if supervise.alive(pid)], [])

    def test_kills_what_ignores_term_after_the_grace(self):
        proc = self.start(script("""
            import signal, time
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            print("ignoring", flush=True)
            time.sleep(60)
        """))
        supervise.wait_for_line(self.folder / "log", "ignoring", None, 10, proc=proc)
        started = time.monotonic()
        self.assertIs(supervise.stop(proc, 0.3), False)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(proc.returncode, -signal.SIGKILL)

    def test_a_pid_a_chosen_signal_and_a_gone_process(self):
        proc = self.start(["sleep", "60"])
        self.assertIs(supervise.stop(proc.pid, 5, signal.SIGINT), True)
        proc.wait(5)
        self.assertEqual(proc.returncode, -signal.SIGINT)
        self.assertIsNone(supervise.stop(proc, 5))
        self.assertIsNone(supervise.stop(proc.pid, 5))


class RunTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (command, options, exit code, output or a part of it)
            (["sh", "-c", "echo out; echo err >&2; exit 3"], {}, 3, "out\nerr\n"),
            (["cat"], {"input_text": "given\n"}, 0, "given\n"),
            (["cat"], {}, 0, ""),
            (["/nonexistent/program"], {}, 127, "cannot run /nonexistent/program"),
            (["sh", "-c", "echo begun; sleep 30"], {"timeout_s": 0.3}, 124, "begun"),
        ]
        for cmd, options, code, output in cases:
            with self.subTest(cmd=cmd, options=options):
                rc, text = supervise.run(cmd, **options)
                self.assertEqual(rc, code)
                self.assertIn(output, text)
                if code in (0, 3):
                    self.assertEqual(text, output)


class SupervisorTest(Folder):
    # A harness script in a child interpreter: starts two servers under a Supervisor, says
    # "up", then waits; the servers write their stop to the shared file when they get TERM.
    CHILD = textwrap.dedent("""
        import signal, subprocess, sys, time
        sys.path.insert(0, {module!r})
        from supervise import Supervisor, run_main, Fail

        SERVER = '''
        import signal, sys, time
        def end(*_):
            open({order!r}, "a").write(sys.argv[1] + "\\\\n")
            sys.exit(0)
        signal.signal(signal.SIGTERM, end)
        print("ready", flush=True)
        while True: time.sleep(1)
        '''

        def main(how):
            with Supervisor("child") as sup:
                sup.callback(lambda: open({order!r}, "a").write("callback\\n"))
                for name in ("first", "second"):
                    sup.start([sys.executable, "-c", SERVER, name], {folder!r} + "/" + name)
                for name in ("first", "second"):
                    while "ready" not in open({folder!r} + "/" + name).read():
                        time.sleep(0.02)
                print("up", flush=True)
                if how == "fail":
                    raise Fail("could not go on")
                if how == "end":
                    return 5
                time.sleep(60)

        sys.exit(run_main("child", main, sys.argv[1]))
    """)

    def child(self, how):
        order = self.folder / "order"
        code = self.CHILD.format(module=str(Path(supervise.__file__).parent),
                                 order=str(order), folder=str(self.folder))
        proc = subprocess.Popen([PYTHON, "-c", code, how], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        self.assertEqual(proc.stdout.readline(), "up\n")
        return proc, order

    def test_stops_everything_last_started_first(self):
        cases = [
            # (how the script ends, signal sent to it, its exit code, what it says)
            ("end", None, 5, ""),
            ("fail", None, 1, "child: could not go on\n"),
            ("wait", signal.SIGTERM, 143, ""),
            ("wait", signal.SIGINT, 130, ""),
            ("wait", signal.SIGHUP, 129, ""),
        ]
        for how, sig, code, said in cases:
            with self.subTest(how=how, sig=sig):
                proc, order = self.child(how)
                if sig is not None:
                    proc.send_signal(sig)
                _, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, code)
                self.assertEqual(err, said)
                self.assertEqual(order.read_text().split(), ["second", "first", "callback"])
                order.unlink()

    def test_a_failing_step_does_not_stop_the_others(self):
        ran = []

        def broken():
            raise RuntimeError("no such folder")

        said = io.StringIO()
        with self.assertRaises(KeyError), contextlib.redirect_stderr(said):
            with supervise.Supervisor("test") as sup:
                sup.callback(ran.append, "first")
                sup.callback(broken)
                sup.callback(ran.append, "last")
                raise KeyError("inside")
        self.assertEqual(ran, ["last", "first"])
        self.assertEqual(said.getvalue(), "test: clean-up: no such folder\n")
        # The handlers outside the block are back.
        self.assertIs(signal.getsignal(signal.SIGTERM), signal.SIG_DFL)


if __name__ == "__main__":
    unittest.main()

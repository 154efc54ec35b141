"""Starting, waiting for and stopping the processes of the test harness (standard library only).

The harness scripts (the test network, the WordPress site, the GUI cases) all do the same few
things: start a server with its output in a log file and in a process group of its own, wait
until it says it is ready or dies, and stop it again however the script ends. This module does
those things once:

    with Supervisor("testnet") as sup:
        server = sup.start(["python3", "server.py"], run / "server.log")
        wait_for_line(run / "server.log", "ready", "error", 10, proc=server)
        ...
    # every process sup started is stopped here, last started first, also on SIGINT/SIGTERM

A script's main function raises Fail for what it cannot do; run_main says the message and
turns it into exit code 1.
"""

import collections
import os
import signal
import subprocess
import sys
import time

__all__ = [
    "Fail", "Interrupted", "Supervisor", "alive", "group_members", "now_ms", "run",
    "run_main", "say", "start", "stop", "tail", "wait_for_line", "wait_until",
]


class Fail(Exception):
    """What a harness script cannot do; its message is what the user reads."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message


class Interrupted(SystemExit):
    """Raised by a Supervisor's signal handler: exits with 128 + the signal's number."""

    def __init__(self, signum):
        super().__init__(128 + signum)
        self.signum = signum


def say(prefix, text):
    """Writes "PREFIX: TEXT" on standard error at once."""
    sys.stderr.write(f"{prefix}: {text}\n")
    sys.stderr.flush()


def now_ms():
    """Milliseconds of a monotonic clock, for measuring how long something took."""
    return time.monotonic_ns() // 1_000_000


def _state(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as status:
            for line in status:
                if line.startswith("State:"):
                    fields = line.split()
                    return fields[1] if len(fields) > 1 else ""
    except OSError:
        return None
    return ""


def alive(pid):
    """True while process PID runs: neither gone nor a zombie waiting to be reaped (PID 1 of a
    container may reap only every couple of seconds, so a mere kill(pid, 0) would still see an
    ended process)."""
    state = _state(pid)
    return bool(state) and state not in ("Z", "X")


def group_members(pgid):
    """The PIDs of the live (not zombie) processes of process group PGID."""
    members = []
    try:
        entries = os.listdir("/proc")
    except OSError:
        return members
    for entry in entries:
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                data = stat.read()
        except OSError:
            continue
        # pid (comm) state ppid pgrp ...: comm may hold spaces and parentheses.
        fields = data[data.rfind(b")") + 2:].split()
        if len(fields) >= 3 and fields[0] not in (b"Z", b"X") and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


def tail(path, lines=20):
    """The last LINES lines of the file at PATH as text ("" when it cannot be read)."""
    try:
        with open(path, "rb") as log:
            kept = collections.deque(log, maxlen=lines)
    except OSError:
        return ""
    return b"".join(kept).decode("utf-8", errors="replace")


def start(cmd, log_path, env=None, cwd=None, new_session=True, pass_fds=(), stdin=None,
          append=False):
    """Starts CMD (a list) and returns its Popen.

    Standard output and error go to LOG_PATH (made afresh, or with APPEND added to in append
    mode, as a server that writes the same file itself needs; None keeps this process's own),
    standard input is /dev/null unless STDIN is given (a file object or descriptor). With
    NEW_SESSION the process leads a session and process group of its own, so that stop() can
    signal it together with everything it starts, and a Ctrl-C on the terminal reaches only
    this script. ENV replaces the whole environment when given. PASS_FDS are kept open in the
    child. The Popen gets the attribute log_path (a str or None) for error messages."""
    log = open(log_path, "ab" if append else "wb") if log_path is not None else None
    try:
        proc = subprocess.Popen(
            [str(part) for part in cmd],
            stdin=subprocess.DEVNULL if stdin is None else stdin,
            stdout=log, stderr=subprocess.STDOUT if log is not None else None,
            env=env, cwd=cwd, start_new_session=new_session, pass_fds=tuple(pass_fds))
    except OSError as error:
        raise Fail(f"cannot start {cmd[0]}: {error.strerror or error}") from None
    finally:
        if log is not None:
            log.close()
    proc.log_path = None if log_path is None else str(log_path)
    return proc


def _ended(proc):
    """True when PROC (a Popen) has ended; reaps it."""
    return proc.poll() is not None or not alive(proc.pid)


def _death_note(proc):
    proc.poll()
    how = (f"exited with code {proc.returncode}" if proc.returncode is not None and
           proc.returncode >= 0 else
           f"was ended by signal {-proc.returncode}" if proc.returncode is not None else
           "ended")
    note = f"{proc.args[0] if proc.args else 'the process'} {how}"
    log = tail(proc.log_path) if getattr(proc, "log_path", None) else ""
    if log:
        note += f"; the end of its log ({proc.log_path}):\n{log.rstrip()}"
    return note


def wait_until(predicate, timeout_s, what, proc=None, interval=0.05):
    """Calls PREDICATE every INTERVAL seconds until it returns something true, and returns that.

    Raises Fail("WHAT") after TIMEOUT_S seconds, or at once when PROC (a Popen) ends first
    ("WHAT: <program> exited with code N; the end of its log ..."). The predicate is asked
    once more after PROC ended, since a server may write its answer and exit."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = predicate()
        if value:
            return value
        if proc is not None and _ended(proc):
            value = predicate()
            if value:
                return value
            raise Fail(f"{what}: {_death_note(proc)}")
        if time.monotonic() >= deadline:
            raise Fail(what)
        time.sleep(interval)


def _lines_of(path):
    try:
        with open(path, "rb") as file:
            return file.read().decode("utf-8", errors="replace").splitlines()
    except OSError:
        return []


def wait_for_line(path, ready_prefix, error_prefix=None, timeout_s=10, proc=None, what=None):
    """Waits for a line starting with READY_PREFIX in the file at PATH and returns that line.

    A line starting with ERROR_PREFIX first raises Fail with the whole file; so does a
    timeout of TIMEOUT_S seconds, or the end of PROC. WHAT names the wait in the message
    (default: "no line '<READY_PREFIX>' in <PATH>")."""
    what = what or f"no line '{ready_prefix}' in {path}"
    found = {}

    def look():
        for line in _lines_of(path):
            if line.startswith(ready_prefix):
                found["ready"] = line
                return True
            if error_prefix is not None and line.startswith(error_prefix):
                found["error"] = line
                return True
        return False

    try:
        wait_until(look, timeout_s, what, proc=proc)
    except Fail as failure:
        text = "\n".join(_lines_of(path))
        shown = proc is not None and getattr(proc, "log_path", None) == str(path)
        raise Fail(f"{failure.message}\n{text}" if text and not shown else
                   failure.message) from None
    if "error" in found:
        raise Fail(f"{what}:\n" + "\n".join(_lines_of(path)))
    return found["ready"]


def _signal(pid, sig, group):
    try:
        if group:
            os.killpg(pid, sig)
        else:
            os.kill(pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def stop(proc_or_pid, grace_s=10, sig=signal.SIGTERM, group=None):
    """Ends a process: SIG, up to GRACE_S seconds, then SIGKILL; reaps it when it is ours.

    PROC_OR_PID is a Popen or a PID. With GROUP (default: when the process leads its own
    process group, as start() makes it) the whole group is signalled and waited for, so that
    what the process started ends with it. Returns True when everything ended on SIG, False
    when it had to be killed (or was gone already: None)."""
    proc = proc_or_pid if isinstance(proc_or_pid, subprocess.Popen) else None
    pid = proc.pid if proc is not None else int(proc_or_pid)
    if proc is not None and proc.poll() is not None and not group_members(pid):
        return None
    if proc is None and not alive(pid):
        return None
    if group is None:
        try:
            group = os.getpgid(pid) == pid
        except ProcessLookupError:
            group = bool(group_members(pid))

    def gone():
        leader_gone = _ended(proc) if proc is not None else not alive(pid)
        return leader_gone and not (group and group_members(pid))

    _signal(pid, sig, group)
    deadline = time.monotonic() + grace_s
    while not gone():
        if time.monotonic() >= deadline:
            break
        time.sleep(0.02)
    else:
        if proc is not None:
            proc.wait()
        return True
    _signal(pid, signal.SIGKILL, group)
    if proc is not None:
        proc.wait()
    deadline = time.monotonic() + 5
    while not gone() and time.monotonic() < deadline:
        time.sleep(0.02)
    return False


def run(cmd, env=None, cwd=None, timeout_s=None, stdin=None, input_text=None):
    """Runs CMD (a list) to its end and returns (exit code, standard output and error as text).

    A program that cannot be started gives (127, the reason); a timeout kills it and gives
    (124, what it wrote so far). Standard input is /dev/null unless STDIN or INPUT_TEXT is
    given."""
    try:
        done = subprocess.run(
            [str(part) for part in cmd], env=env, cwd=cwd, timeout=timeout_s,
            stdin=(None if input_text is not None else
                   subprocess.DEVNULL if stdin is None else stdin),
            input=None if input_text is None else input_text.encode(),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    except OSError as error:
        return 127, f"cannot run {cmd[0]}: {error.strerror or error}"
    except subprocess.TimeoutExpired as expired:
        output = expired.output or b""
        return 124, output.decode("utf-8", errors="replace")
    return done.returncode, done.stdout.decode("utf-8", errors="replace")


class Supervisor:
    """Stops everything it started, last started first, when its with-block ends: normally, by
    an exception, or by SIGINT, SIGTERM or SIGHUP, which inside the block raise Interrupted
    (exit code 130, 143 or 129). While it stops things, further signals are ignored, so a
    second Ctrl-C cannot cut the clean-up short.

    start() starts a process like the function start() and registers it; watch() registers a
    process started otherwise; callback() registers any clean-up function (run in the same
    reverse order as the stops). Failures of one clean-up step are reported and the next
    still runs."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def __init__(self, prefix, grace_s=10):
        self.prefix = prefix
        self.grace_s = grace_s
        self._steps = []
        self._saved = {}

    def _on_signal(self, signum, _frame):
        raise Interrupted(signum)

    def __enter__(self):
        for signum in self.SIGNALS:
            self._saved[signum] = signal.signal(signum, self._on_signal)
        return self

    def start(self, cmd, log_path, grace_s=None, sig=signal.SIGTERM, **options):
        """Starts CMD with start(CMD, LOG_PATH, **OPTIONS) and stops it on exit with SIG."""
        proc = start(cmd, log_path, **options)
        self.watch(proc, grace_s, sig)
        return proc

    def watch(self, proc, grace_s=None, sig=signal.SIGTERM):
        """Stops PROC (a Popen or PID) on exit with stop(PROC, GRACE_S, SIG)."""
        grace = self.grace_s if grace_s is None else grace_s
        self._steps.append(lambda: self._stop(proc, grace, sig))
        return proc

    def callback(self, function, *args, **kwargs):
        """Calls FUNCTION(*ARGS, **KWARGS) on exit."""
        self._steps.append(lambda: function(*args, **kwargs))
        return function

    def _stop(self, proc, grace, sig):
        pid = proc.pid if isinstance(proc, subprocess.Popen) else proc
        if stop(proc, grace, sig) is False:
            say(self.prefix, f"process {pid} did not end on {signal.Signals(sig).name}; killed it")

    def close(self):
        """Runs the registered clean-up steps now, last registered first (once each)."""
        while self._steps:
            step = self._steps.pop()
            try:
                step()
            except Exception as error:  # one failed step must not keep the others from running
                say(self.prefix, f"clean-up: {error}")

    def __exit__(self, *_exc):
        for signum in self.SIGNALS:
            signal.signal(signum, signal.SIG_IGN)
        try:
            self.close()
        finally:
            for signum, handler in self._saved.items():
                signal.signal(signum, handler)
        return False


def run_main(prefix, main, *args):
    """Calls MAIN(*ARGS) and returns its exit code (None counts as 0); a Fail is said as
    "PREFIX: message" and gives 1. For scripts: sys.exit(run_main("testnet", main, argv))."""
    try:
        code = main(*args)
    except Fail as failure:
        say(prefix, failure.message)
        return 1
    return 0 if code is None else code

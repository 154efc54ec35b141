"""Runs one case of the GUI driver against quillmere.exe under Wine, on a display of its own:

    tests/gui/run-case CASE --driver EXE --app EXE --kivo-sim EXE [--shots DIR] [--install SETUP]

With --install, the release's installer SETUP is run silently in the case's prefix first and
the case drives the program it installed, started from where it was installed.
"startup-figures" instead of a case prints how long the program takes from its start to its
window, next to a bare Win32 window, $QUILLMERE_STARTS times each (default 10), with an empty
vault and with a vault whose only wallet the program binds and loads at start.
The case "demo" is the flow up to a published name; once the program has closed, the name is
looked up from outside (tests/gui/paymail_lookup.py), and the exit code says whether it
matched the wallet's identity key and payment address.
Gives the case what it needs around the program: a fresh Wine prefix (scripts/wine-prefix)
started on an Xvfb display made for the run (or on $DISPLAY with QUILLMERE_GUI_DISPLAY=keep),
and, for cases that talk to a site, the test network (scripts/testnet) with the case's
server: a slow shop.test, a product page on quillmere.example, or the real WordPress of
scripts/wordpress without the plugin, on which it installs the zip the program saved when
the driver asks for it, and against which it looks the published name up from outside.
Those need root; without it the case is skipped (exit 77). Screenshots go to DIR when given.
Removes everything it made, however it ends: normally, by an error, or by SIGINT, SIGTERM or
SIGHUP (exit codes 130, 143, 129).

When a case with a scripted site fails, what that site saw follows the driver's output: what
its server said, how many requests it had, and each connection that came in with the outcome
of its TLS handshake, so that a program that never connected shows apart from one whose
handshake failed or stalled.

Run by tests/gui/run-case with /usr/bin/python3; standard library only. The whole file is read
before it runs, so editing it while cases run (the worktree is shared) cannot change a running
case halfway.
"""

import fnmatch
import json
import locale
import os
import random
import shutil
import signal
import socket
import ssl
import string
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "harness"))
from supervise import Fail, Supervisor, say as say_as, start, stop  # noqa: E402

HERE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GUI = os.path.join(HERE, "tests", "gui")
ENTRY = os.path.join(GUI, "run-case")
PYTHON = "/usr/bin/python3"
PREFIX = "run-case"
USAGE = "usage: run-case CASE --driver EXE --app EXE --kivo-sim EXE [--shots DIR]"
OPTIONS = {"--driver": "driver", "--app": "app", "--kivo-sim": "kivo_sim", "--shots": "shots",
           "--install": "install"}
# The wallet the driver makes from its fixed words: the identity key a published name must show.
IDENTITY = "02ded4e1e697bc768d79dd3f5c95cd56f332fdcf483c2a36933ba6c81d29bcf8b4"
# Cases that talk to a site run inside the test network; the whole flow also on WordPress.
NETWORK_CASES = ("busy-slow-site", "update-*", "close-during-publish", "close-during-update-check")
WORDPRESS_CASES = ("flow", "flow-*", "demo")

# Screenshots as PNG, for any viewer (run apart: Pillow is no part of the standard library).
BMP_TO_PNG = """\
import glob, os, sys
from PIL import Image
for bmp in glob.glob(os.path.join(sys.argv[1], "*.bmp")):
    Image.open(bmp).save(bmp[:-4] + ".png")
    os.remove(bmp)
"""


def say(text):
    say_as(PREFIX, text)


class Die(SystemExit):
    """What the case cannot do: said as "run-case: TEXT" at once, then exit code 1 once
    everything made so far is removed."""

    def __init__(self, text):
        say(text)
        super().__init__(1)


def exit_code(returncode):
    """A shell's $? for a child's return code: 128 + N for a child ended by signal N."""
    return 128 - returncode if returncode < 0 else returncode


def call(cmd, stdout=None, env=None):
    """Runs CMD in the foreground with this process's standard input and error (standard output
    to STDOUT when given: sys.stderr for ">&2") and returns its exit code as a shell gives it."""
    try:
        return exit_code(subprocess.call([str(part) for part in cmd], stdout=stdout, env=env))
    except OSError as error:
        say(f"cannot run {cmd[0]}: {error.strerror or error}")
        return 127


def quiet(cmd, env=None):
    try:
        subprocess.call(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, env=env)
    except OSError:
        pass


def read_text(path):
    """The file's text (its bytes kept through surrogate escapes), or None when it cannot be
    read."""
    try:
        with open(path, "rb") as file:
            return os.fsdecode(file.read())
    except OSError:
        return None


def line_of(text, number):
    """Line NUMBER (from 1) of TEXT without its newline, as `sed -n Np` gives it; "" past the
    end."""
    lines = (text or "").split("\n")
    return lines[number - 1] if number <= len(lines) else ""


def write_answer(path, text):
    """Writes TEXT and a newline to PATH whole: written beside it, then renamed into place."""
    with open(path + ".new", "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(text + "\n")
    os.replace(path + ".new", path)


def winpath(path):
    """A Windows path for a file of this machine: Wine maps / to Z:."""
    return "Z:" + os.path.realpath(path).replace("/", "\\")


def make_run_folder():
    """A fresh folder quillmere-gui-XXXXXX in $TMPDIR (or /tmp), as mktemp -d makes it."""
    parent = os.environ.get("TMPDIR") or "/tmp"
    letters = string.ascii_letters + string.digits
    for _ in range(100):
        path = os.path.join(parent, "quillmere-gui-" + "".join(random.choices(letters, k=6)))
        try:
            os.mkdir(path, 0o700)
            return path
        except FileExistsError:
            continue
        except OSError:
            break
    raise Die("cannot make a run folder")


def parse(argv):
    if not argv:
        raise Die(USAGE)
    options = dict.fromkeys(OPTIONS.values(), "")
    rest = argv[1:]
    while rest:
        if rest[0] not in OPTIONS:
            raise Die(f"unknown option {rest[0]}")
        if len(rest) < 2:
            raise Die(f"option {rest[0]} needs a value")
        options[OPTIONS[rest[0]]] = rest[1]
        rest = rest[2:]
    for path in [options["driver"], options["app"], options["kivo_sim"]] + (
            [options["install"]] if options["install"] else []):
        if not os.path.isfile(path):
            raise Die(f"no such program: '{path}'")
    return argv[0], options


def exec_inside(argv, *wrapper):
    """Runs this case again inside WRAPPER (the test network or the WordPress site), in place
    of this process."""
    sys.stdout.flush()
    sys.stderr.flush()
    cmd = ["bash", *wrapper, "--", "bash", ENTRY, *argv]
    os.execvp(cmd[0], cmd)


def find_wineserver():
    # The server itself, not Debian's wrapper.
    wineserver = "/usr/lib/wine/wineserver64"
    if os.path.isfile(wineserver) and os.access(wineserver, os.X_OK):
        return wineserver
    found = shutil.which("wineserver64") or shutil.which("wineserver")
    if not found:
        raise Die("no wineserver")
    return found


class Site:
    """The case's scripted server (tests/net/scripted_server.py) and what it saw."""

    def __init__(self, run, sup, host, routes):
        self.run = run
        self.host = host
        with open(f"{run}/routes.json", "w", encoding="utf-8") as file:
            file.write(routes + "\n")
        testnet = os.environ.get("QUILLMERE_TESTNET", "")
        config = {"names": [host], "ca_cert": f"{testnet}/ca/ca.crt",
                  "ca_key": f"{testnet}/ca/ca.key", "folder": run,
                  "routes": f"{run}/routes.json", "requests": f"{run}/requests.jsonl",
                  "handshakes": f"{run}/handshakes.jsonl", "log_refusals": True,
                  "connections": f"{run}/connections.jsonl"}
        with open(f"{run}/server.json", "w", encoding="utf-8") as file:
            json.dump(config, file, ensure_ascii=False)
            file.write("\n")
        self.out = f"{run}/server.out"
        self.proc = sup.start([PYTHON, f"{HERE}/tests/net/scripted_server.py",
                               "--config", f"{run}/server.json"], self.out)
        deadline = time.monotonic() + 5
        while True:
            lines = (read_text(self.out) or "").split("\n")
            if any(line.startswith("ready") for line in lines):
                return
            if (any(line.startswith("error") for line in lines) or self.proc.poll() is not None
                    or time.monotonic() >= deadline):
                break
            time.sleep(0.05)
        raise Die("the scripted server did not start: " + (read_text(self.out) or "").rstrip("\n"))

    def report(self, driver_started, driver_ended):
        """Says what the site saw: for a failure that never reached it, which shows here and
        not in the driver."""
        said = [line for line in (read_text(self.out) or "").split("\n")
                if not line.startswith("ready")]
        say("the site's server said: " + "\n".join(said).rstrip("\n"))
        requests = read_text(f"{self.run}/requests.jsonl")
        say(f"requests it had: {0 if requests is None else requests.count(chr(10))}")
        for line in connection_lines(read_text(f"{self.run}/connections.jsonl"), driver_started):
            say(line)
        state = self.proc.poll()
        say(f"the driver ended {driver_ended - driver_started:.1f} s after it started; " +
            ("the server still ran" if state is None else
             f"the server had ended before it ({describe_end(state)})"))
        say(self.probe())

    def probe(self):
        """Whether the site's name resolves here and takes a TLS handshake that checks its
        certificate against the test network's CA: the way there, without Wine."""
        try:
            address = socket.gethostbyname(self.host)
        except OSError as error:
            return f"{self.host} does not resolve here: {error}"
        ca = f"{os.environ.get('QUILLMERE_TESTNET', '')}/ca/ca.crt"
        try:
            context = ssl.create_default_context(cafile=ca)
            with socket.create_connection((address, 443), timeout=5) as plain:
                with context.wrap_socket(plain, server_hostname=self.host) as tls:
                    how = f"done ({tls.version()})"
        except (OSError, ssl.SSLError) as error:
            how = f"failed: {error}"
        return f"{self.host} is {address} here; a TLS handshake with it from here: {how}"


def describe_end(returncode):
    return (f"exit code {returncode}" if returncode >= 0 else f"signal {-returncode}")


def connection_lines(text, since):
    """What the server's connection notes (JSON lines) say, one line per connection, its times
    in seconds after SINCE (seconds since the epoch: when the driver started)."""
    connections = {}
    for line in (text or "").split("\n"):
        try:
            note = json.loads(line)
        except ValueError:
            continue
        if not isinstance(note, dict) or "from" not in note:
            continue
        seen = connections.setdefault(note["from"], {})
        seen[note.get("event")] = note
    if not connections:
        return ["no connection reached it"]
    lines = [f"connections it had: {len(connections)}"]
    for peer, seen in connections.items():
        def when(note):
            return f"{note.get('at', since) - since:.1f} s"
        accepted = seen.get("accepted")
        line = f"  from {peer}" + (f", accepted at {when(accepted)}" if accepted else "")
        handshake = seen.get("handshake")
        if handshake is None:
            line += ": its TLS handshake had not ended"
        elif handshake.get("error"):
            line += f": TLS handshake failed at {when(handshake)}: {handshake['error']}"
        else:
            line += f": TLS handshake done at {when(handshake)} ({handshake.get('tls')})"
        lines.append(line)
    return lines


class SiteSteps:
    """The WordPress site's side of the flow, step by step as the driver asks: "<step>.ready"
    in the handshake folder from the driver, "<step>.done" with "ok" or what went wrong from
    here."""

    def __init__(self, handshake, wordpress, local_app_data):
        self.handshake = handshake
        self.wp = f"{wordpress}/wp"
        self.local_app_data = local_app_data
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def step(self, name):
        return (os.path.isfile(f"{self.handshake}/{name}.ready") and
                not os.path.isfile(f"{self.handshake}/{name}.done"))

    def answer(self, name, text):
        write_answer(f"{self.handshake}/{name}.done", text)

    def ready(self, name):
        return read_text(f"{self.handshake}/{name}.ready") or ""

    def loop(self):
        while not self.stopping.is_set():
            try:
                self.once()
            except OSError as error:
                say(f"the site's side of the flow: {error}")
            self.stopping.wait(0.2)

    def once(self):
        if self.step("install-zip"):
            zip_path = os.path.realpath(f"{self.local_app_data}/Orbisdale/payname/quillmere.zip")
            if (call([self.wp, "install-plugin", zip_path], stdout=sys.stderr) == 0 and
                    call([self.wp, "activate"], stdout=sys.stderr) == 0):
                say("the saved zip is installed and active on the site")
                self.answer("install-zip", "ok")
            else:
                self.answer("install-zip", "WordPress did not take the saved zip")
        if self.step("published"):
            text = self.ready("published")
            name, address = line_of(text, 1), line_of(text, 2).replace("\r", "")
            if call([PYTHON, f"{GUI}/paymail_lookup.py", "resolves", name, IDENTITY, address],
                    stdout=sys.stderr) == 0:
                self.answer("published", "ok")
            else:
                self.answer("published", "the name does not resolve to the wallet's key and address")
        if self.step("removed"):
            name = self.ready("removed").replace("\r", "").rstrip("\n")
            if call([PYTHON, f"{GUI}/paymail_lookup.py", "gone", name], stdout=sys.stderr) == 0:
                self.answer("removed", "ok")
            else:
                self.answer("removed", "the name still resolves")

    def stop(self):
        self.stopping.set()
        self.thread.join(30)


def start_display(run, sup):
    """An Xvfb of our own, big enough for the window at 144 DPI; sets DISPLAY."""
    if not shutil.which("Xvfb"):
        raise Die("no Xvfb (Debian package xvfb)")
    display_file = f"{run}/display"
    fd = os.open(display_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        xvfb = sup.start(["Xvfb", "-displayfd", str(fd), "-screen", "0", "1600x1200x24",
                          "-nolisten", "tcp", "-noreset"], f"{run}/xvfb.log", pass_fds=(fd,))
    finally:
        os.close(fd)
    deadline = time.monotonic() + 5
    while not os.path.getsize(display_file):
        if xvfb.poll() is not None or time.monotonic() >= deadline:
            raise Die("Xvfb did not start: " + (read_text(f"{run}/xvfb.log") or "").rstrip("\n"))
        time.sleep(0.05)
    os.environ["DISPLAY"] = ":" + line_of(read_text(display_file), 1)


def stop_prefix(run, wineserver):
    """The prefix's wineserver and whatever still runs in it end here, not minutes later."""
    if not os.path.isdir(f"{run}/prefix"):
        return
    env = dict(os.environ, WINEPREFIX=f"{run}/prefix")
    quiet([wineserver, "-k"], env)
    quiet([wineserver, "-w"], env)
    quiet(["bash", f"{HERE}/scripts/wine-prefix", "stop", f"{run}/prefix"])


def page(body):
    """The route table of a product page whose body is BODY."""
    return json.dumps([{"path": "/", "prefix": True, "replies": [
        {"status": 200, "headers": [["Content-Type", "text/html"]], "body": body}]}])


def site_routes(case_name, run):
    """The host and route table of the case's scripted site, or None for a case without one."""
    if case_name == "busy-slow-site":
        # Every answer waits until the driver has seen the busy window (the file "answer-site"
        # in the handshake folder), however slowly a loaded machine runs it; at most 12
        # seconds, well inside the program's own time-out for a site.
        return "shop.test", ('[{"path": "/", "prefix": true, "method": "*", "replies": '
                             '[{"heldUntil": "' + run + '/handshake/answer-site", '
                             '"delayMs": 12000, "status": 404, "body": "{}"}]}]')
    if case_name == "close-during-publish":
        # Slow enough that the window is closed while the publish waits for the first answer.
        return "shop.test", ('[{"path": "/", "prefix": true, "method": "*", "replies": '
                             '[{"delayMs": 8000, "status": 404, "body": "{}"}]}]')
    if case_name == "close-during-update-check":
        return "quillmere.example", (
            '[{"path": "/", "prefix": true, "replies": [{"delayMs": 8000, "status": 200, '
            '"headers": [["Content-Type", "text/html"]], "body": "<p>Current build: 0.002</p>"}]}]')
    pages = {
        "update-newer": "<h1>Quillmere</h1><p>Current build: 0.002</p>",
        "update-same": "<p>Version 0.001</p>",
        "update-version-overrides": "<p>Current build = 0.003</p><p>Version: 0.002</p>",
    }
    if case_name in pages:
        return "quillmere.example", page(pages[case_name])
    return None  # update-unreachable: nothing listens on quillmere.example


def prepare_wordpress(run):
    """Takes the plugin and the names off the site, also when an earlier case of the same run
    left them there, and hands the driver the site's login."""
    wp = os.environ["QUILLMERE_WORDPRESS"]
    if (call([f"{wp}/wp", "uninstall"], stdout=sys.stderr) != 0 or
            call([f"{wp}/wp", "option-delete"], stdout=sys.stderr) != 0):
        raise Die("cannot take the plugin off the site")
    try:
        with open(f"{wp}/wordpress.json", encoding="utf-8") as file:
            info = json.load(file)
        login = [info["site"], info["admin"]["login"], info["admin"]["password"]]
    except (OSError, ValueError, KeyError, TypeError) as error:
        say(f"{wp}/wordpress.json: {error!r}")
        raise Die("cannot read the site's login") from None
    with open(f"{run}/handshake/login", "w", encoding="utf-8") as file:
        file.write("".join(f"{part}\n" for part in login))
    for label, value in zip(("site:", "user:", "application password:"), login):
        sys.stderr.write(f"{label:<22}{value}\n")
    sys.stderr.flush()
    return wp


def installed_user(prefix):
    """The user folder of the prefix that is not Public (in ls's order), or ""."""
    try:
        names = [name for name in os.listdir(f"{prefix}/drive_c/users") if not name.startswith(".")]
    except OSError:
        return ""
    try:
        locale.setlocale(locale.LC_COLLATE, "")
    except locale.Error:
        pass
    names = sorted((name for name in names if name != "Public"), key=locale.strxfrm)
    return names[0] if names else ""


def run_case(case_name, options, wineserver, sup):
    run = make_run_folder()
    sup.callback(shutil.rmtree, run, ignore_errors=True)

    # The display: an Xvfb of our own, unless told to keep the one there is.
    if os.environ.get("QUILLMERE_GUI_DISPLAY") != "keep" or not os.environ.get("DISPLAY"):
        start_display(run, sup)

    # The prefix, made and warmed on this display and in this network namespace.
    sup.callback(stop_prefix, run, wineserver)
    if call(["bash", f"{HERE}/scripts/wine-prefix", "make", f"{run}/prefix"]) != 0:
        raise Die("cannot make a Wine prefix")
    os.environ["QUILLMERE_WINE_PREFIX"] = f"{run}/prefix"

    os.makedirs(f"{run}/work", exist_ok=True)
    os.makedirs(f"{run}/handshake", exist_ok=True)
    # The driver gives the program LOCALAPPDATA C:\users\Zoë 山田\AppData\Local of this prefix.
    local_app_data = f"{run}/prefix/drive_c/users/Zoë 山田/AppData/Local"

    site = None
    routes = site_routes(case_name, run)
    if routes is not None:
        site = Site(run, sup, *routes)
    if any(fnmatch.fnmatchcase(case_name, pattern) for pattern in WORDPRESS_CASES):
        wp = prepare_wordpress(run)
        steps = SiteSteps(f"{run}/handshake", wp, local_app_data)
        sup.callback(steps.stop)

    app_path = winpath(options["app"])
    install = options["install"]
    if install:
        if call(["bash", f"{HERE}/scripts/wine-run", install, "/S"]) != 0:
            raise Die(f"the silent install of {install} failed")
        user = installed_user(f"{run}/prefix")
        app_path = f"C:\\users\\{user}\\AppData\\Local\\Programs\\Quillmere\\quillmere.exe"
        if not os.path.isfile(f"{run}/prefix/drive_c/users/{user}/AppData/Local/Programs/"
                              "Quillmere/quillmere.exe"):
            raise Die(f"{install} installed no program")
        say(f"the case drives the installed {app_path}")
    kivo_sim = winpath(options["kivo_sim"])
    driver_args = [case_name, "--app", app_path, "--kivo-sim", kivo_sim,
                   "--work", winpath(f"{run}/work"), "--handshake", winpath(f"{run}/handshake")]
    if case_name == "startup-figures":
        # Not a case: figures of the start-up, next to a bare window built beside the driver.
        bare = os.path.join(os.path.dirname(options["driver"]) or ".", "quillmere_bare_window.exe")
        driver_args = ["--startup-figures", os.environ.get("QUILLMERE_STARTS") or "10",
                       "--bare", winpath(bare), "--app", app_path, "--kivo-sim", kivo_sim,
                       "--work", winpath(f"{run}/work")]
    shots = options["shots"]
    if shots:
        try:
            os.makedirs(shots, exist_ok=True)
        except OSError as error:
            say(f"cannot make {shots}: {error.strerror or error}")
        driver_args += ["--shots", winpath(shots)]

    # In the foreground, in this process group: a Ctrl-C on the terminal reaches it directly.
    started = time.time()
    driver = sup.start(["bash", f"{HERE}/scripts/wine-run", options["driver"], *driver_args],
                       None, new_session=False, stdin=0)
    status = exit_code(driver.wait())
    if status != 0 and site is not None:
        site.report(started, time.time())

    if case_name == "demo" and status == 0:
        # The program has closed; the name must still be there for anyone who pays it.
        text = read_text(f"{run}/handshake/published.ready")
        name, address = line_of(text, 1), line_of(text, 2).replace("\r", "")
        if call([PYTHON, f"{GUI}/paymail_lookup.py", "resolves", name, IDENTITY, address]) == 0:
            print(f"verified: {name} pays {address}", flush=True)
        else:
            status = 1
    if shots and os.access(PYTHON, os.X_OK):
        try:
            subprocess.run([PYTHON, "-", shots], input=BMP_TO_PNG.encode(),
                           stderr=subprocess.DEVNULL)
        except OSError:
            pass
    return status


def main(argv):
    case_name, options = parse(argv)
    needs_network = any(fnmatch.fnmatchcase(case_name, pattern)
                        for pattern in NETWORK_CASES + WORDPRESS_CASES)
    needs_wordpress = any(fnmatch.fnmatchcase(case_name, pattern) for pattern in WORDPRESS_CASES)
    if needs_network and not os.environ.get("QUILLMERE_TESTNET"):
        if os.getuid() != 0:
            say(f"SKIPPED: {case_name} needs the test network (root)")
            return 77
        exec_inside(argv, f"{HERE}/scripts/testnet", "run")
    if needs_wordpress and not os.environ.get("QUILLMERE_WORDPRESS"):
        exec_inside(argv, f"{HERE}/scripts/wordpress", "run", "--no-plugin")

    wineserver = find_wineserver()
    with Supervisor(PREFIX) as sup:
        try:
            return run_case(case_name, options, wineserver, sup)
        except Fail as failure:
            say(failure.message)
            return 1


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        sys.exit(130)

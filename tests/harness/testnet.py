"""The test network: a network namespace of loopback hosts with its own DNS server and a CA made
for the run, in which the network tests talk HTTPS by host name with full certificate checks.
Nothing in it can reach any other network: the namespace has only its loopback device, and the
DNS server answers every name itself.

    scripts/testnet run -- CMD [ARG...]   runs CMD inside, with QUILLMERE_TESTNET=<run folder>;
                                          exits with CMD's exit code
    scripts/testnet shell                 an interactive shell inside
    scripts/testnet clean                 removes what runs that were killed left behind

Root only. Every run makes everything afresh (namespace qm-<pid>, /etc/netns/qm-<pid>, a run
folder in /dev/shm or /tmp) and removes all of it when it ends, however it ends: normally, by
an error, or by SIGINT, SIGTERM or SIGHUP (exit codes 130, 143, 129). After a SIGKILL,
`scripts/testnet clean` (or the next run) removes what is left.

Inside: the hosts of tests/net/hosts (in /etc/hosts and as A records), a DNS server on
127.0.0.53 (tests/net/dns_server.py) that answers the records in <run>/dns/records.zone in file
order, and /etc/ssl a copy of the system's with the run's CA added to the hashed certs folder and
as certs/ca-certificates.crt (see make_etc). <run>/ca holds the CA's key and certificate, from
which the scripted servers make their own certificates. A stand-in ARC broadcaster
(tests/net/arc_server.py) answers https://arc.test; its records are in <run>/arc.

Run by scripts/testnet with /usr/bin/python3 (Debian's: python3-dnslib is installed for it);
standard library only.
"""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from supervise import (  # noqa: E402
    Fail, Supervisor, alive, now_ms, run_main, say, start, stop, wait_until)

# The help scripts/testnet prints for a wrong command line.
USAGE = """\
The test network: a network namespace of loopback hosts with its own DNS server and a CA
made for the run, in which the network tests talk HTTPS by host name with full certificate
checks. Nothing in it can reach any other network: the namespace has only its loopback
device, and the DNS server answers every name itself.

  scripts/testnet run -- CMD [ARG...]   runs CMD inside, with QUILLMERE_TESTNET=<run folder>;
                                        exits with CMD's exit code
  scripts/testnet shell                 an interactive shell inside
  scripts/testnet clean                 removes what runs that were killed left behind

Root only. Every run makes everything afresh (namespace qm-<pid>, /etc/netns/qm-<pid>, a
run folder in /dev/shm or /tmp) and removes all of it when it ends, however it ends.
"""

HERE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOSTS_FILE = f"{HERE}/tests/net/hosts"
DNS_SERVER = f"{HERE}/tests/net/dns_server.py"
ARC_SERVER = f"{HERE}/tests/net/arc_server.py"
ARC_HOST = "arc.test"
PYTHON = "/usr/bin/python3"  # Debian's: python3-dnslib is installed for it
DNS_ADDRESS = "127.0.0.53"
# Certificate overrides that point anywhere but /etc/ssl would bypass the namespace's bundle.
CERTIFICATE_VARIABLES = ("SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "REQUESTS_CA_BUNDLE")
NAME_PATTERN = re.compile(r"qm-[0-9]+")
PREFIX = "testnet"


def quiet(cmd):
    """Runs CMD with its output thrown away; True when it exited 0."""
    try:
        return subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def output_of(cmd):
    """The standard output of CMD (its errors thrown away), or None when it failed."""
    try:
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    except OSError:
        return None
    return done.stdout.decode("utf-8", errors="replace") if done.returncode == 0 else None


def loud(cmd):
    """Runs CMD with its errors shown on this standard error; True when it exited 0."""
    try:
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        return done.returncode == 0
    except OSError as error:
        say(PREFIX, f"cannot run {cmd[0]}: {error.strerror}")
        return False


def wait_gone(pids, seconds):
    """Waits up to SECONDS for every process of PIDS to end; True when they all did."""
    deadline = time.monotonic() + seconds
    while True:
        if not any(alive(pid) for pid in pids):
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)


def signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(int(pid), sig)
        except (OSError, ValueError):
            pass


def namespaces():
    """The names of the network namespaces there are."""
    listing = output_of(["ip", "netns", "list"]) or ""
    return [line.split()[0] for line in listing.splitlines() if line.split()]


def remove_namespace(ns):
    """Ends every process of namespace NS, deletes it and its /etc/netns folder. Idempotent."""
    if ns in namespaces():
        pids = (output_of(["ip", "netns", "pids", ns]) or "").split()
        if pids:
            signal_all(pids, signal.SIGTERM)
            if not wait_gone(pids, 3):
                signal_all(pids, signal.SIGKILL)
                wait_gone(pids, 3)
        quiet(["ip", "netns", "delete", ns])
    shutil.rmtree(f"/etc/netns/{ns}", ignore_errors=True)
    try:
        os.rmdir("/etc/netns")
    except OSError:
        pass


def ours_running(pid):
    """True while the process PID runs and is a test network's (its command line says so)."""
    if not alive(pid):
        return False
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return b"testnet" in cmdline.read()
    except OSError:
        return False


def temporary_base():
    return os.environ.get("TMPDIR") or "/tmp"


def clean_stale():
    """Removes the namespaces and folders of runs whose script is gone (killed with SIGKILL,
    machine stopped)."""
    leftovers = [ns for ns in namespaces() if NAME_PATTERN.fullmatch(ns)]
    leftovers += [os.path.basename(folder) for folder in sorted(glob.glob("/etc/netns/qm-*"))
                  if os.path.isdir(folder)]
    for ns in leftovers:
        if NAME_PATTERN.fullmatch(ns) and not ours_running(ns[len("qm-"):]):
            remove_namespace(ns)
    for base in ("/dev/shm", temporary_base()):
        for folder in sorted(glob.glob(f"{base}/quillmere-testnet-qm-*")):
            if not os.path.isdir(folder):
                continue
            ns = folder.rsplit("/quillmere-testnet-", 1)[1].split(".", 1)[0]
            if not ours_running(ns[len("qm-"):]):
                shutil.rmtree(folder, ignore_errors=True)


def host_lines(path):
    """The lines of the hosts file at PATH that are neither comments nor blank."""
    with open(path, encoding="utf-8") as hosts:
        lines = hosts.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line for line in lines if line.strip() and not line.lstrip().startswith("#")]


def zone_records(lines):
    """The A records of the hosts lines LINES: "NAME. 60 IN A ADDRESS" for each name."""
    records = []
    for line in lines:
        address, *names = line.split()
        records += [f"{name}. 60 IN A {address}\n" for name in names]
    return records


def host_address(path, host):
    """The address of HOST in the hosts file at PATH, or None."""
    with open(path, encoding="utf-8") as hosts:
        for line in hosts.read().split("\n"):
            words = line.split()
            if not line.lstrip().startswith("#") and host in words[1:]:
                return words[0]
    return None


def inside_env(run, name, environ):
    """The env(1) arguments for the command inside: the run's variables, and the certificate
    overrides of ENVIRON that point anywhere but /etc/ssl unset."""
    unset = []
    for variable in CERTIFICATE_VARIABLES:
        value = environ.get(variable, "")
        if value and not value.startswith("/etc/ssl/"):
            unset += ["-u", variable]
    return [*unset, f"QUILLMERE_TESTNET={run}", f"QUILLMERE_TESTNET_NAME={name}"]


class Network:
    """One run of the test network: its name, run folder and servers."""

    def __init__(self, supervisor):
        self.sup = supervisor
        self.name = None
        self.run = None
        self.dns = None
        self.arc = None

    # -- bringing it up

    def bring_up(self):
        started = now_ms()
        if os.geteuid() != 0:
            raise Fail("needs root (network namespaces and /etc/netns)")
        if shutil.which("ip") is None:
            raise Fail("needs ip (iproute2)")
        if shutil.which("openssl") is None:
            raise Fail("needs openssl")
        clean_stale()

        self.name = f"qm-{os.getpid()}"
        self.sup.callback(self.teardown)
        remove_namespace(self.name)  # a leftover of an earlier process with this pid
        base = temporary_base()
        if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
            base = "/dev/shm"
        try:
            self.run = tempfile.mkdtemp(prefix=f"quillmere-testnet-{self.name}.", dir=base)
        except OSError:
            raise Fail("cannot make the run folder") from None
        os.chmod(self.run, 0o755)

        if not loud(["ip", "netns", "add", self.name]):
            raise Fail(f"cannot make network namespace {self.name}")
        if not loud(["ip", "netns", "exec", self.name, "ip", "link", "set", "lo", "up"]):
            raise Fail(f"cannot bring lo up in {self.name}")
        # The DNS server needs neither the CA nor /etc/netns: it starts first, since its
        # interpreter takes the longest to come up.
        self.make_dns()
        self.make_ca()
        self.make_arc()
        self.make_etc()
        self.wait_ready(self.dns, f"{self.run}/dns",
                        f"the DNS server did not start (it needs {PYTHON} with python3-dnslib)")
        self.wait_ready(self.arc, f"{self.run}/arc", "the ARC stand-in did not start")
        say(PREFIX, f"{self.name} up in {now_ms() - started} ms (run folder {self.run})")

    def inside(self, cmd, log_path):
        """Starts CMD inside the namespace, with its output in LOG_PATH."""
        return start(["ip", "netns", "exec", self.name, *cmd], log_path)

    def make_dns(self):
        dns = f"{self.run}/dns"
        os.mkdir(dns)
        with open(f"{dns}/base.zone", "w", encoding="utf-8") as zone:
            zone.writelines(zone_records(host_lines(HOSTS_FILE)))
        open(f"{dns}/records.zone", "w").close()
        shutil.copy(HOSTS_FILE, f"{self.run}/hosts")
        self.dns = self.inside([PYTHON, DNS_SERVER, "--address", DNS_ADDRESS,
                                "--base", f"{dns}/base.zone", "--records", f"{dns}/records.zone",
                                "--ready", f"{dns}/ready"], f"{dns}/log")

    def make_ca(self):
        ca = f"{self.run}/ca"
        os.mkdir(ca, 0o700)
        os.chmod(ca, 0o700)
        if not quiet(["openssl", "req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes",
                      "-keyout", f"{ca}/ca.key", "-out", f"{ca}/ca.crt", "-days", "2",
                      "-subj", f"/O=Quillmere test network/CN=Quillmere test CA {self.name}",
                      "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign"]):
            raise Fail("openssl could not make the test CA")
        # The scripted servers run as root too, but keep the certificate readable for anyone.
        os.chmod(f"{ca}/ca.crt", 0o644)
        os.chmod(ca, 0o755)
        os.chmod(f"{ca}/ca.key", 0o600)

    def make_etc(self):
        """/etc/netns/NAME/ENTRY is bind-mounted over /etc/ENTRY by `ip netns exec`."""
        etc = f"/etc/netns/{self.name}"
        try:
            os.makedirs(etc, exist_ok=True)
        except OSError:
            raise Fail(f"cannot make {etc}") from None
        with open(f"{etc}/hosts", "w", encoding="utf-8") as hosts:
            hosts.write("127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n")
            hosts.writelines(line + "\n" for line in host_lines(HOSTS_FILE))
        with open(f"{etc}/resolv.conf", "w", encoding="ascii") as resolv:
            resolv.write(f"nameserver {DNS_ADDRESS}\noptions edns0 timeout:1 attempts:2\n")

        # A whole replacement of /etc/ssl, since a bind mount hides everything beneath it. The
        # hashed certificates folder keeps every system CA and gains the test CA. The bundle
        # file holds only the test CA: OpenSSL parses the whole bundle for every new client
        # handle (about 85 ms for Debian's, against under 15 ms for a whole request without
        # it), while the hashed folder is looked up lazily, so trust is the same and requests
        # stay fast. No system CA can matter in here anyway; QUILLMERE_TESTNET_FULL_BUNDLE=1
        # keeps them all in the bundle too.
        # The copy lives in the run folder (on tmpfs where there is one: removing its 300
        # entries from a busy disk took a third of a second); the bind mount follows the
        # symbolic link. cp -a keeps the owners and groups (/etc/ssl/private is ssl-cert's).
        ssl = f"{self.run}/ssl"
        ca_cert = f"{self.run}/ca/ca.crt"
        if not loud(["cp", "-a", "/etc/ssl", ssl]):
            raise Fail("cannot copy /etc/ssl")
        bundle = f"{ssl}/certs/ca-certificates.crt"
        if os.environ.get("QUILLMERE_TESTNET_FULL_BUNDLE") == "1":
            with open(ca_cert, "rb") as cert, open(bundle, "ab") as out:
                out.write(cert.read())
        else:
            try:
                os.unlink(bundle)
            except FileNotFoundError:
                pass
            shutil.copy(ca_cert, bundle)
        shutil.copy(ca_cert, f"{ssl}/certs/quillmere-test-ca.pem")
        cert_hash = output_of(["openssl", "x509", "-hash", "-noout", "-in", ca_cert])
        if not cert_hash or not cert_hash.strip():
            raise Fail("cannot hash the test CA")
        for i in range(10):
            link = f"{ssl}/certs/{cert_hash.strip()}.{i}"
            if os.path.exists(link):
                continue
            os.symlink("quillmere-test-ca.pem", link)
            break
        os.symlink(ssl, f"{etc}/ssl")

    def make_arc(self):
        """The broadcaster needs the CA; it is started before the DNS server is waited for."""
        address = host_address(HOSTS_FILE, ARC_HOST)
        if not address:
            raise Fail(f"{ARC_HOST} is not in {HOSTS_FILE}")
        arc = f"{self.run}/arc"
        os.mkdir(arc)
        self.arc = self.inside([PYTHON, ARC_SERVER, "--name", ARC_HOST, "--address", address,
                                "--ca-cert", f"{self.run}/ca/ca.crt",
                                "--ca-key", f"{self.run}/ca/ca.key", "--folder", arc,
                                "--ready", f"{arc}/ready"], f"{arc}/log")

    def wait_ready(self, proc, folder, what):
        """Waits up to 10 s (the interpreter is slow on a busy machine) for FOLDER/ready to
        hold something while PROC runs; else shows FOLDER/log and fails with WHAT."""
        def ready():
            try:
                return os.path.getsize(f"{folder}/ready") > 0
            except OSError:
                return False

        try:
            wait_until(ready, 10, what, proc=proc, interval=0.025)
        except Fail:
            try:
                with open(f"{folder}/log", "rb") as log:
                    sys.stderr.flush()
                    sys.stderr.buffer.write(log.read())
                    sys.stderr.flush()
            except OSError:
                pass
            raise Fail(what) from None

    # -- the command inside

    def run_inside(self, cmd):
        """Runs CMD inside with this standard input and output; returns its exit code (128 + N
        when signal N ended it). A signal to this script ends the wait at once and tears the
        network down, which ends the command too."""
        proc = subprocess.Popen(["ip", "netns", "exec", self.name, "env",
                                 *inside_env(self.run, self.name, os.environ),
                                 *cmd])
        code = proc.wait()
        return 128 - code if code < 0 else code

    def shell(self):
        say(PREFIX, f"inside {self.name}; QUILLMERE_TESTNET={self.run}; "
                    "exit the shell to tear it down")
        return self.run_inside([f"PS1=[testnet {self.name}] \\w\\$ ", "bash", "--norc", "-i"])

    # -- tearing it down

    def teardown(self):
        started = now_ms()
        for proc in (self.dns, self.arc):
            if proc is not None:
                stop(proc, 10)
        remove_namespace(self.name)
        if self.run:
            shutil.rmtree(self.run, ignore_errors=True)
        say(PREFIX, f"{self.name} down in {now_ms() - started} ms")


def usage():
    sys.stderr.write(USAGE)
    return 2


def with_network(action):
    """Brings a network up, calls ACTION(network) for the exit code, and tears the network down
    however that ends; a failure's message comes before the teardown's."""
    with Supervisor(PREFIX) as sup:
        network = Network(sup)
        try:
            network.bring_up()
            return action(network)
        except Fail as failure:
            say(PREFIX, failure.message)
            return 1


def main(argv):
    command = argv[0] if argv else ""
    if command == "run":
        cmd = argv[1:]
        if cmd and cmd[0] == "--":
            cmd = cmd[1:]
        if not cmd:
            return usage()
        return with_network(lambda network: network.run_inside(cmd))
    if command == "shell":
        return with_network(Network.shell)
    if command == "clean":
        if os.geteuid() != 0:
            raise Fail("needs root")
        clean_stale()
        return 0
    return usage()


def hand_on_standard_input():
    """CI may start this with standard input closed: give the command an empty one instead."""
    try:
        os.fstat(0)
    except OSError:
        fd = os.open(os.devnull, os.O_RDONLY)
        if fd != 0:
            os.dup2(fd, 0)
            os.close(fd)


if __name__ == "__main__":
    hand_on_standard_input()
    sys.exit(run_main(PREFIX, main, sys.argv[1:]))

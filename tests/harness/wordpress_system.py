"""A whole other Debian for scripts/wordpress --system: the root folder that
scripts/debian-system made, entered through a mount namespace of the run's own.

The namespace is held open by a sleeping process. In it the system's root sees the test
network as everything else here does: its hosts file and resolver (the namespace's /etc/hosts,
made from tests/net/hosts), the certificates with the run's CA, /dev, /proc, and the folders
the tests hand paths in (/tmp, the run folder). The mounts end with the namespace, that is
when the holder is stopped; the cached root is shared by runs side by side.
"""

import os
import subprocess
import time

import supervise


class System:
    """The Debian NAME (debian11, debian13) for the run in folder RUN.

    prefix is what runs a command on that system (a list to put before the command); a
    server started with it is itself the process whose id comes back, since nsenter and
    chroot each exec the next. made_dirs are the folders made inside the root, for the
    clean-up to remove once the namespace is gone."""

    def __init__(self, here, name, run):
        self.here = here
        self.name = name
        self.run = run
        self.root = None
        self.holder = None
        self.prefix = []
        self.made_dirs = []

    def start(self, start_holder):
        """Finds the system's root, starts the holder with START_HOLDER(cmd) (which starts
        and registers it for the clean-up) and mounts the test network's files into the
        root. Raises supervise.Fail when any of it cannot be done."""
        found = subprocess.run(
            ["bash", os.path.join(self.here, "scripts", "debian-system"), "--cached", self.name],
            stdout=subprocess.PIPE, check=False)
        if found.returncode != 0:
            raise supervise.Fail(f"no {self.name} system here")
        self.root = found.stdout.decode(errors="surrogateescape").rstrip("\n")
        ours = os.readlink("/proc/self/ns/mnt")
        self.holder = start_holder(
            ["unshare", "--mount", "--propagation", "private", "sleep", "infinity"])
        for _ in range(100):
            if _namespace_of(self.holder.pid) != ours:
                break
            if not supervise.alive(self.holder.pid):
                raise supervise.Fail("unshare could not make a mount namespace")
            time.sleep(0.05)
        mounts = [
            ["--rbind", "/dev", f"{self.root}/dev"],
            ["-t", "proc", "proc", f"{self.root}/proc"],
            ["--bind", "/etc/hosts", f"{self.root}/etc/hosts"],
            ["--bind", "/etc/resolv.conf", f"{self.root}/etc/resolv.conf"],
            ["--bind", "/etc/ssl/certs", f"{self.root}/etc/ssl/certs"],
            ["--bind", "/tmp", f"{self.root}/tmp"],
        ]
        for mount in mounts:
            if self._in_namespace(["mount", *mount]) != 0:
                raise supervise.Fail(
                    f"cannot mount the test network's files into {self.root}")
        self.prefix = ["nsenter", "-t", str(self.holder.pid), "-m", "--", "chroot", self.root]
        # The run folder lives in the test network's folder, in /dev/shm or /tmp, which the
        # root sees already; anywhere else it is mounted in.
        if not (self.run.startswith("/dev/") or self.run.startswith("/tmp/")):
            target = self.root + self.run
            if not os.path.isdir(target):
                try:
                    os.makedirs(target)
                except OSError as error:
                    raise supervise.Fail(f"cannot mount {self.run} into {self.root}") from error
                self.made_dirs.append(target)
            if self._in_namespace(["mount", "--bind", self.run, target]) != 0:
                raise supervise.Fail(f"cannot mount {self.run} into {self.root}")

    def _in_namespace(self, cmd):
        return subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "--", *cmd],
                              check=False).returncode

    def remove_made_dirs(self):
        """Removes the folders made inside the root, and their parents while they are empty
        (as rmdir -p does), once the namespace that mounted the run on them is gone."""
        for folder in self.made_dirs:
            while folder not in ("", "/"):
                try:
                    os.rmdir(folder)
                except OSError:
                    break
                folder = os.path.dirname(folder)


def _namespace_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/ns/mnt")
    except OSError:
        return None


"""A real WordPress for the plugin tests: Debian's wordpress package on nginx (or Apache),
php-fpm and MariaDB, each started by hand with its own config, pid, socket and log files in
a run folder, serving https://shop.test inside the test network with a certificate from
the run's test CA. The plugin goes on it from the zip that the program itself writes,
through WordPress's own plugin installer, and is activated by WordPress.

  scripts/testnet run -- scripts/wordpress run [--build DIR] [--wordpress 6.1|6.8]
      [--server nginx|apache-fpm] [--system debian12|debian11|debian13]
      [--permalinks pretty|plain] -- CMD [ARG...]
      brings the site up, runs CMD with QUILLMERE_WORDPRESS=<run folder>, tears it all
      down; exits with CMD's exit code, or 1 when CMD passed but PHP logged a notice,
      warning, deprecation or error from the plugin (or any fatal or parse error). DIR is
      the build folder that holds the zip tool (default build/default). --wordpress
      chooses Debian 12's package (6.1, the default) or Debian 13's unpacked on this
      machine's PHP (6.8, see scripts/wordpress-fetch); --server the web server: nginx
      (the default) or Apache 2.4 handing PHP to php-fpm through proxy_fcgi, with the
      .htaccess that WordPress writes itself; --system runs the site on a whole other
      Debian, its own WordPress, PHP, nginx and MariaDB (Debian 11: PHP 7.4, WordPress
      5.7; Debian 13: PHP 8.4, WordPress 6.8), made beforehand by scripts/debian-system,
      chrooted in a mount namespace of the run's own; --permalinks the site's permalink
      setting (default pretty: /%postname%/).
  scripts/testnet run -- scripts/wordpress run --no-plugin -- CMD [ARG...]
      the same site without the plugin, for a test that installs the program's own zip
      (with "$QUILLMERE_WORDPRESS/wp install-plugin ZIP" and "... activate"); no build needed.

Root only, inside the test network (QUILLMERE_TESTNET set). Every run makes a fresh
database and a fresh copy of the site (cp -rL of the chosen WordPress tree).

<run folder>/wordpress.json, for the tests:
  site            https://shop.test
  version         WordPress's own version ("6.1.9", "6.8.12")
  php, server, system
                  PHP's version, the web server's ("nginx/1.22.1", "Apache/2.4.62") and
                  the Debian it runs on ("debian12")
  permalinks      "pretty" or "plain"
  site_no_auth    https://www.shop.test, the same site behind a server that drops the
                  Authorization header before PHP sees it
  admin, editor, subscriber
                  {login, email, password}: an Administrator, an Editor and a Subscriber,
                  each with an application password (in WordPress's groups of four)
  control         <run folder>/wp: runs scripts/wordpress-site.php on this site
                  (reset ZIP, install-plugin ZIP, activate, deactivate, uninstall,
                  option-get, option-set JSON, option-delete, named-option NAME [JSON],
                  site-icon on|off, app-password LOGIN [old]); the plugin's broadcaster
                  option is https://arc.test, the test network's ARC stand-in
  plugin_zip      the package written by the program, as installed
  plugin_folder   where WordPress keeps the plugin
  php_log         WordPress's debug log (PHP's error log of the site)
  access_log      the web server's: "host port method uri status"
  login_events    WordPress's application-password logins on the main site, one JSON line
                  each: {"event":"authenticated"|"failed","detail":LOGIN|CODE,"uri":..},
                  and whom each request came from: {"event":"user","detail":LOGIN|"",..,
                  "credentials":the user of the Basic credentials PHP was handed, or ""}
  refuse_logins   while this file exists, the main site refuses every application-password
                  login with its text as the reason (code login_refused), as a lockout
                  plugin would
  blog            {site, admin, control}: a second WordPress with the plugin, installed in
                  the folder /blog of the same host (https://shop.test/blog), and the
                  control command of that one
"""

import json
import os
import re
import secrets
import shutil
import signal
import stat
import string
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import supervise  # noqa: E402
from supervise import Fail, Interrupted  # noqa: E402
import wordpress_config as config  # noqa: E402
from wordpress_config import SITE_HOST, WWW_HOST  # noqa: E402
from wordpress_system import System  # noqa: E402

PREFIX = "wordpress"
# What a command line that does not parse prints: the beginning of the text above, up to "Root only".
USAGE = __doc__[:__doc__.index("Root only,")]

SYSTEMS = ("debian12", "debian11", "debian13")
SERVERS = ("nginx", "apache-fpm")
PERMALINKS = ("pretty", "plain")


def say(text):
    supervise.say(PREFIX, text)


class Usage(Exception):
    """A command line that does not parse: the usage is printed, the exit code is 2."""


class Options:
    def __init__(self, here):
        self.build = os.path.join(here, "build", "default")
        self.wordpress_version = "6.1"
        self.server = "nginx"
        self.system = "debian12"
        self.permalinks = "pretty"
        self.with_plugin = True
        self.command = []

    @property
    def server_software(self):
        """What the control command tells WordPress serves it (SERVER_SOFTWARE)."""
        return "Apache" if self.server == "apache-fpm" else "nginx"


def logical_folder(path):
    """PATH as an absolute folder the way the shell's cd and pwd name it: relative to $PWD,
    its .. taken away by name; raises Fail when it is not a folder that can be entered."""
    if not (os.path.isdir(path) and os.access(path, os.X_OK)):
        raise Fail(f"no build folder {path}")
    base = os.environ.get("PWD", "")
    try:
        if not (os.path.isabs(base) and os.path.samefile(base, ".")):
            base = os.getcwd()
    except OSError:
        base = os.getcwd()
    return os.path.normpath(os.path.join(base, path))


def parse(argv, here):
    """The options of "run" (ARGV without the program's name). Raises Usage or Fail."""
    if not argv or argv[0] != "run":
        raise Usage()
    options = Options(here)
    args = argv[1:]
    choices = {"--server": ("server", SERVERS), "--system": ("system", SYSTEMS),
               "--permalinks": ("permalinks", PERMALINKS)}
    while args:
        option = args[0]
        if option in ("--wordpress", "--build", *choices):
            if len(args) < 2:
                raise Usage()
            value = args[1]
            if option == "--wordpress":
                options.wordpress_version = value
            elif option == "--build":
                options.build = logical_folder(value)
            else:
                name, allowed = choices[option]
                if value not in allowed:
                    raise Usage()
                setattr(options, name, value)
            args = args[2:]
        elif option == "--no-plugin":
            options.with_plugin = False
            args = args[1:]
        elif option == "--":
            args = args[1:]
            break
        else:
            break
    if not args:
        raise Usage()
    options.command = args
    # The other systems bring their own WordPress, and nginx only: Apache is Debian 12's.
    if options.system != "debian12" and options.wordpress_version != "6.1":
        raise Fail(f"--wordpress is Debian 12's choice; {options.system} has its own WordPress")
    if options.system != "debian12" and options.server != "nginx":
        raise Fail("--server apache-fpm runs on debian12 only")
    return options


def host_address(hosts_file, name):
    """The address of NAME in a hosts file ("" when it is not there)."""
    try:
        with open(hosts_file, encoding="utf-8", errors="replace") as hosts:
            for line in hosts:
                if re.match(r"\s*#", line):
                    continue
                fields = line.split()
                if name in fields[1:]:
                    return fields[0]
    except OSError as error:
        say(f"cannot read {hosts_file}: {error.strerror}")
    return ""


def version_key(name):
    """Orders names as sort -V does for php-fpm7.4, php-fpm8.2, php-fpm8.10."""
    return [(0, int(piece), "") if piece.isdigit() else (1, 0, piece)
            for piece in re.findall(r"\d+|\D+", name)]


def plugin_log_lines(paths, plugin_folders):
    """The plugin's own lines in PHP's logs at PATHS: notices, warnings, deprecations and
    fatals whose file or stack frame is in one of PLUGIN_FOLDERS, and any fatal or parse error
    at all. WordPress itself may log Deprecated lines of its own on a newer PHP (6.1's Requests
    library on 8.2); those name other files. The web servers' error logs count too: what PHP
    writes to its standard error ends up there. Returns the lines as bytes, log by log."""
    needles = [folder.encode() for folder in plugin_folders] + [b"PHP Fatal error",
                                                                b"PHP Parse error"]
    found = []
    for path in paths:
        try:
            with open(path, "rb") as log:
                data = log.read()
        except OSError:
            continue
        found += [line for line in data.split(b"\n") if any(n in line for n in needles)]
    return found


def call(cmd, stdout=None, stderr=None):
    """Runs CMD to its end with this script's standard input, output and error (unless STDOUT
    or STDERR are given: a file object or subprocess.DEVNULL); returns its exit code (127 when
    it cannot be started, as the shell has it)."""
    sys.stderr.flush()
    try:
        return subprocess.run([str(word) for word in cmd], stdout=stdout, stderr=stderr,
                              check=False).returncode
    except OSError as error:
        say(f"{cmd[0]}: {error.strerror}")
        return 127


def succeeds(cmd):
    """True when CMD exits 0; it runs with no output at all."""
    return call(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0


def output_of(cmd, check=True):
    """The standard output of CMD without its last newlines (its errors go to this script's),
    or None when CMD fails and CHECK is true."""
    try:
        done = subprocess.run([str(word) for word in cmd], stdout=subprocess.PIPE, check=False)
    except OSError as error:
        say(f"{cmd[0]}: {error.strerror}")
        return None if check else ""
    if check and done.returncode != 0:
        return None
    return done.stdout.decode(errors="surrogateescape").rstrip("\n")


def make_run_folder(parent):
    """A new folder PARENT/wordpress.XXXXXX (six letters or digits), mode 755."""
    letters = string.ascii_letters + string.digits
    for _ in range(100):
        path = os.path.join(parent, "wordpress." + "".join(secrets.choice(letters)
                                                           for _ in range(6)))
        try:
            os.mkdir(path, 0o700)
        except FileExistsError:
            continue
        except OSError as error:
            raise Fail("cannot make the run folder") from error
        os.chmod(path, 0o755)
        return path
    raise Fail("cannot make the run folder")


def write_file(path, text, mode=None):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    if mode is not None:
        os.chmod(path, mode)


def wait_attempts(check, attempts, proc):
    """Asks CHECK up to ATTEMPTS times, a tenth of a second apart, while PROC runs: True as
    soon as it answers true, False when it never did or PROC ended."""
    asked = [0]

    def predicate():
        asked[0] += 1
        if asked[0] > attempts:
            raise Fail("no more")
        return check()

    try:
        supervise.wait_until(predicate, float("inf"), "waiting", proc=proc, interval=0.1)
    except Fail:
        return False
    return True


class Site:
    """One run: the servers of a test site, brought up and torn down again."""

    def __init__(self, here, options):
        self.here = here
        self.o = options
        self.testnet = os.environ.get("QUILLMERE_TESTNET", "")
        self.run = None
        self.system = None
        self.on_system = []
        self.web = None
        self.fpm = None
        self.db = None
        self.db_password = None
        self.wordpress_tree = None
        self.php_version = ""
        self.server_version = ""
        self.teardown_started = None

    # The commands that run on the site's system: as they are, or inside the chosen Debian's
    # root.
    def sys(self, *cmd):
        return [*self.on_system, *cmd]

    def path(self, *names):
        return os.path.join(self.run, *names)

    def main(self):
        """Brings the site up, runs the command, tears everything down; the exit code."""
        started = supervise.now_ms()
        if os.geteuid() != 0:
            raise Fail("needs root")
        if not (self.testnet and os.path.isdir(os.path.join(self.testnet, "ca"))):
            raise Fail("runs inside the test network: scripts/testnet run -- scripts/wordpress"
                       " run -- CMD")
        if self.o.system == "debian12":
            self.wordpress_tree = output_of(
                ["bash", os.path.join(self.here, "scripts", "wordpress-fetch"),
                 self.o.wordpress_version])
            if self.wordpress_tree is None:
                raise Fail(f"no WordPress {self.o.wordpress_version} here")
        else:
            # The system's own WordPress, as its package installs it.
            self.wordpress_tree = "/usr/share/wordpress"
        zip_tool = None
        if self.o.with_plugin:
            zip_tool = os.path.join(self.o.build, "tests", "net", "write_plugin_zip")
            if not os.access(zip_tool, os.X_OK):
                raise Fail(f"no {zip_tool}: build the tests first")
        address = host_address(os.path.join(self.testnet, "hosts"), SITE_HOST)
        if not address:
            raise Fail(f"{SITE_HOST} is not in the test network's hosts")

        ignored = [signum for signum in supervise.Supervisor.SIGNALS
                   if signal.getsignal(signum) == signal.SIG_IGN]
        with supervise.Supervisor(PREFIX) as sup:
            # A signal ignored when this script started stays ignored, as the shell has it.
            for signum in ignored:
                signal.signal(signum, signal.SIG_IGN)
            # Registered first, so done last: after every server has ended.
            sup.callback(self.remove_run)
            try:
                try:
                    self.bring_up(sup, started, address, zip_tool)
                    code = self.run_command()
                except Fail as failure:
                    say(failure.message)
                    code = 1
            except Interrupted as interrupted:
                code = interrupted.code
            except Exception:  # a fault of this script: the site still goes down
                traceback.print_exc()
                code = 1
            # A second signal (the test network ends every process of its namespace) must not
            # cut the teardown short.
            for signum in supervise.Supervisor.SIGNALS:
                signal.signal(signum, signal.SIG_IGN)
            self.teardown_started = supervise.now_ms()
            code = self.check_logs(code)
            # The web server first, so no new request reaches PHP; then php-fpm, MariaDB and
            # last the holder of the system's mount namespace, whose mounts go with it.
            sup.close()
        return code

    def check_logs(self, code):
        if self.run is None:
            return code
        lines = plugin_log_lines(
            [self.path("logs", name) for name in
             ("php.log", "php-fpm.log", "nginx-error.log", "apache-error.log")],
            [self.path("site", "wp-content", "plugins", "quillmere"),
             self.path("blog-root", "blog", "wp-content", "plugins", "quillmere")])
        if lines:
            say("the plugin wrote to PHP's error log:")
            sys.stderr.buffer.write(b"".join(line + b"\n" for line in lines[:50]))
            sys.stderr.flush()
            if code == 0:
                code = 1
        return code

    def remove_run(self):
        if self.teardown_started is None:
            self.teardown_started = supervise.now_ms()
        if self.system is not None:
            self.system.remove_made_dirs()
        if self.run is not None:
            shutil.rmtree(self.run, ignore_errors=True)
            say(f"down in {supervise.now_ms() - self.teardown_started} ms")

    def start_server(self, sup, cmd, log, sig):
        """Starts a server in the background, its output added to LOG, to be ended with SIG
        (up to 10 s, then KILL) when the run ends."""
        proc = supervise.start(cmd, log, append=True)
        sup.callback(self.stop_server, proc, sig)
        return proc

    @staticmethod
    def stop_server(proc, sig):
        # The process alone, as the shell's kill does: each server ends its own workers.
        if supervise.stop(proc, 10, sig, group=False) is False:
            say(f"process {proc.pid} did not end on {signal.Signals(sig).name[3:]};"
                " killing it")

    def bring_up(self, sup, started, address, zip_tool):
        self.run = make_run_folder(self.testnet)
        os.makedirs(self.path("logs"), exist_ok=True)
        write_file(self.path("logs", "php.log"), "")
        call(["chown", "www-data:www-data", self.path("logs", "php.log")])
        self.db_password = secrets.token_hex(16)
        if self.o.system != "debian12":
            self.system = System(self.here, self.o.system, self.run)
            self.system.start(
                lambda cmd: self.start_server(sup, cmd, os.devnull, signal.SIGTERM))
            self.on_system = self.system.prefix
        self.write_control(self.path("wp"), self.path("site"), "")
        self.write_control(self.path("wp-blog"), self.path("blog-root", "blog"), "/blog")

        # The database server takes longest to come up: it starts first, the rest is made
        # meanwhile.
        self.start_database(sup)
        self.make_certificate()
        self.make_site(self.path("site"), "wordpress", "")
        self.make_site(self.path("blog-root", "blog"), "blog", "/blog")
        self.start_php(sup)
        if self.o.server == "nginx":
            self.start_nginx(sup, address)
        else:
            self.start_apache(sup, address)
        self.make_database()
        socket = self.path("php-fpm.sock")
        if not wait_attempts(lambda: _is_socket(socket), 100, self.fpm):
            raise Fail("php-fpm did not start")
        self.read_versions()
        self.install_wordpress(zip_tool)
        if not wait_attempts(self.site_answers, 100, self.web):
            call(["tail", "-20", self.path("logs", "nginx-error.log"),
                  self.path("logs", "apache-error.log")], stdout=sys.stderr,
                 stderr=subprocess.DEVNULL)
            raise Fail("the site does not answer")
        say(f"WordPress {self.wordpress_version()}, PHP {self.php_version},"
            f" {self.server_version} on {self.o.system}, {self.o.permalinks} permalinks:"
            f" https://{SITE_HOST} up in {supervise.now_ms() - started} ms"
            f" (QUILLMERE_WORDPRESS={self.run})")

    def run_command(self):
        """Runs the command with QUILLMERE_WORDPRESS set and this script's standard input;
        its exit code (128 + N when signal N ended it). It runs as a command the shell puts in
        the background: Ctrl-C and Ctrl-\\ are ignored by it unless it handles them itself,
        so that a signal ends this script's wait and the teardown begins at once."""
        cmd = self.o.command
        env = dict(os.environ, QUILLMERE_WORDPRESS=self.run)

        def in_child():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGQUIT, signal.SIG_IGN)

        try:
            # Descriptors this script was handed go on to the command, as the shell's do.
            proc = subprocess.Popen(cmd, env=env, close_fds=False, preexec_fn=in_child)
        except FileNotFoundError:
            say(f"{cmd[0]}: command not found")
            return 127
        except OSError as error:
            say(f"{cmd[0]}: {error.strerror}")
            return 126
        code = proc.wait()
        return 128 - code if code < 0 else code

    def write_control(self, file, site_dir, folder):
        """The control command of the site in SITE_DIR (a WordPress in FOLDER of the host)."""
        control = os.path.join(self.here, "scripts", "wordpress-site.php")
        enter = []
        if self.system is not None:
            # The clone is not inside the system's root; the run folder is.
            control = shutil.copy(control, self.path("wordpress-site.php"))
            enter = self.on_system
        os.makedirs(self.path("opcache"), exist_ok=True)
        write_file(file, config.control_script(self.run, site_dir, folder,
                                               self.o.server_software, control, enter), 0o755)

    def start_database(self, sup):
        # MariaDB drops to the mysql user: its data, socket and log live in folders of its
        # own. Its temporary tables too: in the shared /tmp, two runs at once trip over each
        # other's.
        mysql = self.path("mysql")
        for folder in (self.path("db"), mysql, os.path.join(mysql, "tmp")):
            os.makedirs(folder, exist_ok=True)
        call(self.sys("chown", "mysql:mysql", self.path("db"), mysql, f"{mysql}/tmp"))
        code, out = supervise.run(self.sys(
            "mariadb-install-db", "--no-defaults", f"--datadir={self.path('db')}",
            "--user=mysql", "--auth-root-authentication-method=socket", "--skip-test-db",
            f"--tmpdir={mysql}/tmp"))
        if code != 0:
            out = out.rstrip("\n")
            raise Fail(f"mariadb-install-db failed: {out}")
        # No network: PHP reaches it through the socket. Durability means nothing for a
        # database that lives for one run.
        self.db = self.start_server(sup, self.sys(
            "mariadbd", "--no-defaults", "--user=mysql", f"--datadir={self.path('db')}",
            f"--socket={mysql}/mysql.sock", f"--pid-file={mysql}/mariadb.pid",
            f"--log-error={mysql}/mariadb.log", "--skip-networking", f"--tmpdir={mysql}/tmp",
            "--skip-log-bin", "--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M",
            "--innodb-flush-log-at-trx-commit=0", "--innodb-flush-method=fsync",
            "--skip-name-resolve"), f"{mysql}/mariadbd.out", signal.SIGTERM)

    def database_ready(self):
        return succeeds(self.sys("mariadb-admin", "--no-defaults",
                                 f"--socket={self.path('mysql', 'mysql.sock')}", "-u", "root",
                                 "ping"))

    def make_database(self):
        if not wait_attempts(self.database_ready, 300, self.db):
            call(["tail", "-20", self.path("mysql", "mariadb.log")], stdout=sys.stderr)
            raise Fail("MariaDB did not start")
        sql = f"""
    CREATE DATABASE wordpress CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
    CREATE USER 'wordpress'@'localhost' IDENTIFIED BY '{self.db_password}';
    GRANT ALL PRIVILEGES ON wordpress.* TO 'wordpress'@'localhost';
    CREATE DATABASE blog CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
    GRANT ALL PRIVILEGES ON blog.* TO 'wordpress'@'localhost';"""
        if call(self.sys("mariadb", "--no-defaults",
                         f"--socket={self.path('mysql', 'mysql.sock')}", "-u", "root",
                         "-e", sql)) != 0:
            raise Fail("cannot make the database")

    def make_certificate(self):
        tls = self.path("tls")
        os.makedirs(tls, exist_ok=True)
        os.chmod(tls, 0o700)
        ca = os.path.join(self.testnet, "ca")
        done = call(["openssl", "req", "-x509", "-new", "-newkey", "ec",
                     "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", f"{tls}/site.key", "-out", f"{tls}/site.crt", "-days", "2",
                     "-subj", f"/CN={SITE_HOST}",
                     "-CA", f"{ca}/ca.crt", "-CAkey", f"{ca}/ca.key",
                     "-addext", f"subjectAltName=DNS:{SITE_HOST},DNS:{WWW_HOST}",
                     "-addext", "basicConstraints=critical,CA:FALSE",
                     "-addext", "keyUsage=critical,digitalSignature",
                     "-addext", "extendedKeyUsage=serverAuth"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done != 0:
            raise Fail("openssl could not make the site's certificate")

    def make_site(self, folder, database, home):
        """A copy of WordPress in FOLDER, on DATABASE, whose home is https://shop.test + HOME."""
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        if call(self.sys("cp", "-rL", self.wordpress_tree, folder)) != 0:
            raise Fail(f"cannot copy {self.wordpress_tree}")
        for name in ("upgrade", "uploads"):
            os.makedirs(os.path.join(folder, "wp-content", name), exist_ok=True)
        call(["chown", "www-data:www-data", os.path.join(folder, "wp-content", "uploads")])
        salts = [secrets.token_hex(32) for _ in range(config.SALTS)]
        write_file(os.path.join(folder, "wp-config.php"),
                   config.wp_config(self.run, database, self.db_password, home, salts))
        if not home:
            self.write_event_recorder(folder)

    def write_event_recorder(self, folder):
        """The must-use plugin of the main site that writes down its logins."""
        os.makedirs(os.path.join(folder, "wp-content", "mu-plugins"), exist_ok=True)
        events = self.path("logs", "login-events.log")
        write_file(events, "")
        call(["chown", "www-data:www-data", events])
        write_file(os.path.join(folder, "wp-content", "mu-plugins", "login-events.php"),
                   config.login_events_plugin(self.run))

    def start_php(self, sup):
        root = self.system.root if self.system is not None else ""
        try:
            found = sorted((name for name in os.listdir(f"{root}/usr/sbin")
                            if name.startswith("php-fpm")), key=version_key)
        except OSError:
            found = []
        fpm = f"/usr/sbin/{found[-1]}" if found else ""
        if not fpm or not os.access(root + fpm, os.X_OK):
            raise Fail("no php-fpm (scripts/install-deps)")
        write_file(self.path("php-fpm.conf"), config.php_fpm_conf(self.run))
        self.fpm = self.start_server(
            sup, self.sys(fpm, "--nodaemonize", "--fpm-config",
                          self.path("php-fpm.conf")),
            self.path("logs", "php-fpm.log"), signal.SIGQUIT)

    def start_nginx(self, sup, address):
        write_file(self.path("nginx.conf"), config.nginx_conf(self.run, address))
        os.makedirs(self.path("nginx"), exist_ok=True)
        # Where nginx logs before it has read its configuration; Debian 11's (1.18) has no -e
        # and uses its stock place.
        early = []
        code, text = supervise.run(self.sys("nginx", "-h"))
        if " -e " in text:
            early = ["-e", self.path("logs", "nginx-error.log")]
        if call(self.sys("nginx", "-t", "-q", "-p", self.path("nginx"), *early,
                         "-c", self.path("nginx.conf"))) != 0:
            raise Fail("nginx refused its configuration")
        # QUIT lets php-fpm's and nginx's workers finish the request they serve.
        self.web = self.start_server(
            sup, self.sys("nginx", "-p", self.path("nginx"), *early, "-c",
                          self.path("nginx.conf")),
            self.path("logs", "nginx-error.log"), signal.SIGQUIT)

    def start_apache(self, sup, address):
        """Apache as shared hosts run it (see wordpress_config.apache_conf): the routing of
        WordPress's own .htaccess is also the only way the Authorization header reaches PHP
        (Apache hands it to no FastCGI application; WordPress's rewrite rule copies it into
        the environment)."""
        if not (os.access("/usr/sbin/apache2", os.X_OK) and
                os.path.isfile(f"{config.APACHE_MODULES}/mod_proxy_fcgi.so")):
            raise Fail("no Apache with proxy_fcgi (scripts/install-deps)")
        os.makedirs(self.path("apache"), exist_ok=True)
        write_file(self.path("apache.conf"), config.apache_conf(self.run, address))
        check = self.path("logs", "apache-check.log")
        with open(check, "wb") as log:
            refused = subprocess.run(["/usr/sbin/apache2", "-t", "-f", self.path("apache.conf")],
                                     stdout=log, stderr=subprocess.STDOUT,
                                     check=False).returncode != 0
        if refused:
            with open(check, "rb") as log:
                sys.stderr.buffer.write(log.read())
                sys.stderr.flush()
            raise Fail("Apache refused its configuration")
        # TERM ends Apache at once; its children go with it.
        self.web = self.start_server(
            sup, ["/usr/sbin/apache2", "-f", self.path("apache.conf"), "-DFOREGROUND"],
            self.path("logs", "apache-error.log"), signal.SIGTERM)

    def site_answers(self):
        return succeeds(["curl", "-sS", "--fail", "--max-time", "5", "-o", "/dev/null",
                         f"https://{SITE_HOST}/wp-json/"])

    def read_versions(self):
        php = output_of(self.sys("php", "-r", "echo PHP_VERSION;"))
        if php is None:
            raise Fail("the site's PHP does not run")
        self.php_version = php
        if self.o.server == "nginx":
            _, text = supervise.run(self.sys("nginx", "-v"))
            self.server_version = "\n".join(
                line[len("nginx version: "):] for line in text.splitlines()
                if line.startswith("nginx version: "))
        else:
            text = output_of(["/usr/sbin/apache2", "-v"], check=False)
            versions = [re.match(r"Server version: ([^ ]*)", line).group(1)
                        for line in text.splitlines() if line.startswith("Server version: ")]
            self.server_version = "\n".join(versions) + " + php-fpm"

    def wordpress_version(self):
        """$wp_version of the main site's wp-includes/version.php."""
        with open(self.path("site", "wp-includes", "version.php"), encoding="utf-8",
                  errors="replace") as version:
            return "\n".join(line.split("'")[1] if "'" in line else ""
                             for line in version if line.startswith("$wp_version"))

    def install_wordpress(self, zip_tool):
        sites = [(self.path("wp"), "users.json", "WordPress", "the plugin's broadcaster"),
                 (self.path("wp-blog"), "blog-users.json", "the WordPress in /blog",
                  "the broadcaster of the plugin in /blog")]
        zip_file = self.path("quillmere.zip")
        for control, users, which, broadcaster in sites:
            with open(self.path(users), "wb") as out:
                if call([control, "install", f"admin@{SITE_HOST}", f"editor@{SITE_HOST}",
                         self.o.permalinks], stdout=out) != 0:
                    raise Fail(f"{which} did not install")
            if zip_tool is None:
                continue
            if control == self.path("wp"):
                # The package exactly as the Install plugin button writes it, put on the site
                # by WordPress's own installer.
                if call([zip_tool, zip_file]) != 0:
                    raise Fail(f"{zip_tool} could not write the plugin package")
            if call([control, "install-plugin", zip_file]) != 0:
                raise Fail(f"{which} did not take the plugin")
            if call([control, "activate"]) != 0:
                raise Fail(f"{which} did not activate the plugin")
            if call([control, "named-option", "quillmere_broadcaster",
                     '"https://arc.test"']) != 0:
                raise Fail(f"cannot set {broadcaster}")
        self.write_info()

    def write_info(self):
        """<run folder>/wordpress.json, as described at the top."""
        try:
            with open(self.path("users.json"), encoding="utf-8") as file:
                users = json.load(file)
            with open(self.path("blog-users.json"), encoding="utf-8") as file:
                blog = json.load(file)
            info = {
                "site": f"https://{SITE_HOST}",
                "version": users["version"],
                "php": self.php_version,
                "server": self.server_version,
                "system": self.o.system,
                "permalinks": self.o.permalinks,
                "site_no_auth": f"https://{WWW_HOST}",
                "admin": users["admin"],
                "editor": users["editor"],
                "subscriber": users["subscriber"],
                "control": self.path("wp"),
                "plugin_zip": self.path("quillmere.zip"),
                "plugin_folder": self.path("site", "wp-content", "plugins", "quillmere"),
                "php_log": self.path("logs", "php.log"),
                "access_log": self.path("logs", "access.log"),
                "login_events": self.path("logs", "login-events.log"),
                "refuse_logins": self.path("logs", "refuse-logins"),
                "blog": {
                    "site": f"https://{SITE_HOST}/blog",
                    "admin": blog["admin"],
                    "control": self.path("wp-blog"),
                },
            }
            # As PHP's json_encode writes it with JSON_PRETTY_PRINT | JSON_UNESCAPED_SLASHES.
            write_file(self.path("wordpress.json"), json.dumps(info, indent=4) + "\n")
        except (OSError, ValueError, KeyError, TypeError) as error:
            raise Fail("cannot write wordpress.json") from error


def _is_socket(path):
    try:
        return stat.S_ISSOCK(os.stat(path).st_mode)
    except OSError:
        return False


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    # Until the site exists there is nothing to clean up: a signal ends this script as it
    # would end any program.
    if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    try:
        options = parse(argv, here)
    except Usage:
        sys.stderr.write(USAGE)
        return 2
    return Site(here, options).main()


if __name__ == "__main__":
    sys.exit(supervise.run_main(PREFIX, main, sys.argv[1:]))

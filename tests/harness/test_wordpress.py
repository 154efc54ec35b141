"""Unit tests of wordpress.py's command line and log check:
/usr/bin/python3 -m unittest discover -s tests/harness"""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wordpress  # noqa: E402
from supervise import Fail  # noqa: E402

HERE = "/clone"


class CommandLine(unittest.TestCase):
    def test_options(self):
        cases = [
            (["run", "--", "ctest"], dict(build="/clone/build/default", server="nginx",
                                         system="debian12", permalinks="pretty",
                                         wordpress_version="6.1", with_plugin=True,
                                         command=["ctest"])),
            (["run", "--server", "apache-fpm", "--permalinks", "plain", "--wordpress", "6.8",
              "--no-plugin", "--", "ctest", "-L", "net"],
             dict(server="apache-fpm", server_software="Apache", permalinks="plain",
                  wordpress_version="6.8", with_plugin=False, command=["ctest", "-L", "net"])),
            (["run", "--system", "debian13", "ctest"], dict(system="debian13",
                                                            server_software="nginx",
                                                            command=["ctest"])),
            # The first word that is no option starts the command, options after it are its.
            (["run", "sh", "--server", "x"], dict(server="nginx",
                                                  command=["sh", "--server", "x"])),
            (["run", "--", "--server", "nginx"], dict(command=["--server", "nginx"])),
        ]
        for argv, expected in cases:
            with self.subTest(argv=argv):
                options = wordpress.parse(argv, HERE)
                for name, value in expected.items():
                    self.assertEqual(getattr(options, name), value, name)

    def test_usage(self):
        cases = [[], ["start", "--", "sh"], ["run"], ["run", "--"], ["run", "--no-plugin"],
                 ["run", "--server"], ["run", "--server", "lighttpd", "--", "sh"],
                 ["run", "--system", "debian10", "--", "sh"],
                 ["run", "--permalinks", "numeric", "--", "sh"], ["run", "--wordpress"]]
        for argv in cases:
            with self.subTest(argv=argv):
                with self.assertRaises(wordpress.Usage):
                    wordpress.parse(argv, HERE)

    def test_refused(self):
        cases = [
            (["run", "--system", "debian11", "--wordpress", "6.8", "--", "sh"],
             "--wordpress is Debian 12's choice; debian11 has its own WordPress"),
            (["run", "--system", "debian13", "--server", "apache-fpm", "--", "sh"],
             "--server apache-fpm runs on debian12 only"),
            (["run", "--build", "/no/such/folder", "--", "sh"], "no build folder /no/such/folder"),
        ]
        for argv, message in cases:
            with self.subTest(argv=argv):
                with self.assertRaises(Fail) as raised:
                    wordpress.parse(argv, HERE)
                self.assertEqual(raised.exception.message, message)

    def test_build_folder_is_named_as_the_shell_names_it(self):
        with tempfile.TemporaryDirectory() as folder:
            real = os.path.join(folder, "real")
            os.makedirs(os.path.join(real, "build"))
            link = os.path.join(folder, "link")
            os.symlink(real, link)
            old_cwd, old_pwd = os.getcwd(), os.environ.get("PWD")
            try:
                os.chdir(link)
                os.environ["PWD"] = link
                options = wordpress.parse(["run", "--build", "build/../build", "sh"], HERE)
            finally:
                os.chdir(old_cwd)
                if old_pwd is None:
                    os.environ.pop("PWD", None)
                else:
                    os.environ["PWD"] = old_pwd
            self.assertEqual(options.build, os.path.join(link, "build"))


class LogCheck(unittest.TestCase):
    PLUGIN = "/run/site/wp-content/plugins/quillmere"
    BLOG_PLUGIN = "/run/blog-root/blog/wp-content/plugins/quillmere"

    def check(self, logs):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for i, text in enumerate(logs):
                path = os.path.join(folder, f"{i}.log")
                if text is not None:
                    Path(path).write_bytes(text)
                paths.append(path)
            return wordpress.plugin_log_lines(paths, [self.PLUGIN, self.BLOG_PLUGIN])

    def test_what_fails_a_run(self):
        plugin_warning = (f"[19-Dec-2026 03:00:00 UTC] PHP Warning:  Undefined variable $x in "
                          f"{self.PLUGIN}/quillmere.php on line 12").encode()
        blog_frame = f"#1 {self.BLOG_PLUGIN}/quillmere.php(40): wp_die()".encode()
        fatal = b"PHP Fatal error:  Uncaught Error: Call to undefined function f()"
        parse = b"PHP Parse error:  syntax error, unexpected end of file in /x.php"
        wordpress_own = (b"PHP Deprecated:  Return type of Requests_Cookie_Jar::offsetExists"
                         b" in /run/site/wp-includes/Requests/Cookie/Jar.php on line 63")
        cases = [
            ([wordpress_own + b"\n"], []),
            ([None, b"", wordpress_own], []),
            ([plugin_warning + b"\n" + wordpress_own + b"\n"], [plugin_warning]),
            # A last line without its newline still counts; logs are read in their order.
            ([wordpress_own + b"\n" + fatal, None, blog_frame + b"\r\n"],
             [fatal, blog_frame + b"\r"]),
            ([parse + b"\n"], [parse]),
        ]
        for logs, expected in cases:
            with self.subTest(logs=logs):
                self.assertEqual(self.check(logs), expected)


class Helpers(unittest.TestCase):
    def test_host_address(self):
        hosts = ("# 127.0.0.9 shop.test\n"
                 "   # 127.0.0.8 shop.test\n"
                 "127.0.0.10 arc.test www.shop.test.example\n"
                 "127.0.0.20\tbroker.test  shop.test www.shop.test\n"
                 "127.0.0.30 shop.test\n")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "hosts")
            Path(path).write_text(hosts)
            cases = [("shop.test", "127.0.0.20"), ("www.shop.test", "127.0.0.20"),
                     ("arc.test", "127.0.0.10"), ("127.0.0.30", ""), ("none.test", "")]
            for name, address in cases:
                with self.subTest(name=name):
                    self.assertEqual(wordpress.host_address(path, name), address)

    def test_newest_php_fpm_comes_last(self):
        names = ["php-fpm8.10", "php-fpm7.4", "php-fpm8.2", "php-fpm8.9"]
        self.assertEqual(sorted(names, key=wordpress.version_key),
                         ["php-fpm7.4", "php-fpm8.2", "php-fpm8.9", "php-fpm8.10"])


if __name__ == "__main__":
    unittest.main()

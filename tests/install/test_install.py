#!/usr/bin/env python3
"""The installed programs, run from a restaurant's folders laid out as README.md says:
`cmake --install` of the build into a prefix of the test's own, then tavrin copied into
its folder beside TXT/ and serial-ports.map, with the test host and a base station on a
pty; and quillet started in a shop folder made from the installed one and set up by hand
with the SETUP.CFG of docs/setup-cfg.md, on an instance made by the installed tools."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.environ["HOST_PEER_DIR"])
import host_peer as hp  # noqa: E402

BUILD = os.environ["FOH_BUILD_DIR"]
CMAKE = os.environ["CMAKE"]
BASESTATION = os.environ["BASESTATION_PEER"]
SETUP_CFG_DOC = os.path.join(os.environ["FOH_SOURCE_DIR"], "docs", "setup-cfg.md")

PROGRAMS = ["tavrin", "quillet", "ormsby"]
TOOLS = ["dbserver-init", "dbserver-mkdb", "dbserver-attach", "dbserver-sql"]
WM_CLOSE = 0x10
SA_PASSWORD = "install-test-sa"


def wait_until(predicate, timeout=30.0, what="condition"):
    """Polls a condition that has no message of its own (a file, a window, a line)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("%s not reached within %.0f s" % (what, timeout))
        time.sleep(0.05)


def page_block(path, marker, language):
    """The block of `language` that follows the line "<!-- marker -->" on a page."""
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    start = lines.index("<!-- %s -->" % marker)
    assert lines[start + 1] == "```" + language, lines[start + 1]
    end = lines.index("```", start + 2)
    return lines[start + 2 : end]


class InstalledPrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="foh-install-")
        cls.prefix = os.path.join(cls.root, "prefix")
        done = subprocess.run(
            [CMAKE, "--install", BUILD, "--prefix", cls.prefix],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout.decode(errors="replace"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.children = []
        self.work = tempfile.mkdtemp(prefix="run-", dir=self.root)
        # Short: the message folder's socket paths must fit in sockaddr_un.
        self.messages = os.path.join(self.work, "msg")
        os.mkdir(self.messages, 0o700)
        self.env = dict(os.environ, WINMSG_DIR=self.messages, QT_QPA_PLATFORM="offscreen",
                        NAMED_EVENT_DIR=os.path.join(self.work, "events"),
                        DBSERVER_ROOT=os.path.join(self.work, "dbserver"),
                        REGISTRY_FILE=os.path.join(self.work, "winreg.ini"))

    def tearDown(self):
        for child in self.children:
            if child.poll() is None:
                child.kill()
                child.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def spawn(self, argv, **options):
        child = subprocess.Popen(argv, env=options.pop("env", self.env), **options)
        self.children.append(child)
        return child

    def tool(self, *argv, stdin=SA_PASSWORD + "\n"):
        done = subprocess.run([self.installed("bin", argv[0]), *argv[1:]], input=stdin.encode(), env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0, "%s: %s" % (argv[0], done.stderr.decode(errors="replace")))
        return done.stdout.decode()

    def test_the_prefix_holds_the_programs_the_tools_and_the_shop_folder(self):
        for name in PROGRAMS + TOOLS:
            path = self.installed("bin", name)
            self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)
        shop = self.installed("share", "front-of-house", "shop")
        with open(os.path.join(shop, "SETUP.CFG"), "rb") as setup:
            self.assertIn(b"Net_Loc=0", setup.read(), "the shipped file asks for the registration")
        self.assertEqual(os.stat(os.path.join(shop, "SETUP.CFG")).st_mode & 0o777, 0o600)
        for name in ("sydat_Data.MDF", "sydat_Log.LDF"):
            self.assertTrue(os.path.isfile(os.path.join(shop, "dat", name)), name)
            self.assertEqual(os.stat(os.path.join(shop, "dat", name)).st_mode & 0o777, 0o600, name)

    def test_tavrin_copied_into_its_folder_relays_a_terminals_request_to_the_host(self):
        folder = os.path.join(self.work, "tavrin")
        os.makedirs(os.path.join(folder, "TXT"))
        shutil.copy2(self.installed("bin", "tavrin"), os.path.join(folder, "tavrin"))
        # A table change from 101 to 102 (two fields of 7 bytes) from terminal 3 on Com1.
        station = self.spawn([BASESTATION, "--map-folder", folder, "--port", "Com1", "--terminal", "3",
                              "--request", "3:14:101    102    ", "--trace"],
                             stdout=subprocess.PIPE, text=True)
        self.assertTrue(station.stdout.readline().startswith("device "))
        frames = []  # what the station received, in hex, one frame a line
        threading.Thread(target=lambda: frames.extend(line.strip() for line in station.stdout), daemon=True).start()
        self.assertTrue(os.path.isfile(os.path.join(folder, "serial-ports.map")))
        with hp.HostPeer(os.path.join(folder, "TXT"), folder=self.messages,
                         answers={"HT   003": ["换台成功"]}) as host:
            host.exchange.write_stations([(1, "Com1")])
            host.exchange.write_terminals([(3, 1)])
            host.serve_in_background()
            tavrin = host.start(os.path.join(folder, "tavrin"), env=self.env, stderr=subprocess.DEVNULL)
            self.children.append(tavrin)
            form = host.wait_for(lambda m: m.message == hp.WM_HOSTCMD and m.wparam != 0, timeout=30).wparam
            wait_until(lambda: any(e.get("event") == "request" for e in list(host.events)), what="the request")
            request = [e for e in host.events if e.get("event") == "request"][0]
            self.assertEqual(request["lines"], ["HT   003", "101     102    "])
            # The host's answer goes back to the terminal: the reply's packet of K = 14.
            wait_until(lambda: any(frame.startswith("0003FC0EF1") for frame in list(frames)),
                       what="the reply on the line")
            hp.post(self.messages, form, WM_CLOSE)
            self.assertEqual(tavrin.wait(timeout=30), 0)
        # tavrin looked for its files beside the copy: nothing came beside the installed one.
        self.assertEqual(sorted(os.listdir(self.installed("bin"))), sorted(PROGRAMS + TOOLS))

    def test_quillet_starts_in_a_shop_folder_set_up_by_hand(self):
        shop = os.path.join(self.work, "Store1")
        shutil.copytree(self.installed("share", "front-of-house", "shop"), shop)
        self.tool("dbserver-init", "KORVENT")
        self.tool("dbserver-attach", "KORVENT", "Store1", os.path.join(shop, "dat", "sydat_Data.MDF"),
                  os.path.join(shop, "dat", "sydat_Log.LDF"))
        self.assertIn("Store1", self.tool("dbserver-sql", "KORVENT", "master",
                                          stdin=SA_PASSWORD + "\nSELECT name FROM sysdatabases;\n"))
        lines = page_block(SETUP_CFG_DOC, "setup-by-hand", "ini")
        text = "\r\n".join(lines).replace("PASS-PC", socket.gethostname()).replace("sa-password", SA_PASSWORD)
        with open(os.path.join(shop, "SETUP.CFG"), "wb") as setup:
            setup.write((text + "\r\n").encode("gbk"))
        env = dict(self.env)
        env.pop("QUILLET_DEFAULT_DB_PASS", None)  # the password comes from the file
        errors = os.path.join(self.work, "quillet.err")
        with open(errors, "wb") as stderr:
            quillet = self.spawn([self.installed("bin", "quillet")], cwd=shop, env=env, stderr=stderr)
        window = wait_until(lambda: hp.find_window(self.messages, title="Quillet") or quillet.poll() is not None,
                            what="the pass window")
        if quillet.poll() is not None:
            with open(errors, "rb") as stderr:
                self.fail("quillet ended at its start: " + stderr.read().decode(errors="replace"))
        self.assertEqual(hp.send(self.messages, window, WM_CLOSE, 0, 1, timeout=30), 0)
        self.assertEqual(quillet.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)

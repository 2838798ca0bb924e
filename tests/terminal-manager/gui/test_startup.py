#!/usr/bin/env python3
"""tavrin's start-up and end as the host sees them: the program is started by the
host peer (tests/peers/host) in a folder of the test's own, beside its own TXT."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["HOST_PEER_DIR"])
import host_peer as hp  # noqa: E402

TAVRIN = os.environ["TAVRIN"]
WM_CLOSE = 0x10


def wait_until(predicate, timeout=10.0):
    """Polls a condition that has no message of its own (a file, a process)."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("condition not reached within %.1f s" % timeout)
        time.sleep(0.02)


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tavrin-startup-")
        self.program = os.path.join(self.root, "tavrin")
        shutil.copy(TAVRIN, self.program)
        self.folder = os.path.join(self.root, "winmsg")
        os.mkdir(self.folder, 0o700)
        self.env = dict(os.environ, WINMSG_DIR=self.folder, QT_QPA_PLATFORM="offscreen")
        self.peer = hp.HostPeer(os.path.join(self.root, "TXT"), folder=self.folder)
        self.peer.serve_in_background()

    def tearDown(self):
        for child in self.peer.children:
            if child.poll() is None:
                child.terminate()
        self.peer.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self):
        child = self.peer.start(self.program, env=self.env, stderr=subprocess.DEVNULL)
        announced = self.peer.wait_for(lambda m: m.message == hp.WM_HOSTCMD and m.wparam != 0)
        return child, announced

    def tavrin_windows(self):
        return [w for w in hp.list_windows(self.folder) if w[2] == "Tavrin"]

    def sync(self, handle):
        """A hello answered: everything tavrin got before it has been handled."""
        count = len(self.peer.received)
        self.peer.hello(handle)
        return self.peer.wait_for(lambda m: m.message == hp.WM_HOSTCMD and m.wparam == handle, start=count)

    def test_without_an_argument_it_ends_at_once_and_posts_nothing(self):
        done = subprocess.run([self.program], env=self.env, timeout=20, stderr=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(self.tavrin_windows(), [])
        self.peer.pump(0)
        self.assertEqual(self.peer.received, [])

    def test_first_copy_announces_its_own_window_and_answers_each_hello(self):
        child, announced = self.start()
        self.assertEqual(announced.wparam, announced.lparam)
        self.assertEqual(announced.sender_pid, child.pid)
        classes = {w[0]: w[1] for w in self.tavrin_windows()}
        self.assertEqual(classes.get(announced.wparam), "TMainFrm")
        self.assertIn("TApplication", classes.values())

        count = len(self.peer.received)
        self.peer.post(hp.WM_HOSTHELLO, 0, 0, announced.wparam)  # no host: nothing posted
        self.peer.post(hp.WM_HOSTHELLO, self.peer.handle, 0, announced.wparam)
        again = self.peer.wait_for(lambda m: m.message == hp.WM_HOSTCMD, start=count)
        self.assertEqual((again.wparam, again.lparam), (announced.wparam, announced.wparam))
        self.assertEqual(len(self.peer.received), count + 1)

    def test_started_with_zero_it_posts_nothing_until_the_host_supplies_its_handle(self):
        child = subprocess.Popen([self.program, "0"], env=self.env, stderr=subprocess.DEVNULL)
        self.peer.children.append(child)
        wait_until(lambda: any(w[1] == "TMainFrm" for w in self.tavrin_windows()))
        form = next(w[0] for w in self.tavrin_windows() if w[1] == "TMainFrm")
        self.peer.post(hp.WM_HOSTCMD, 0, self.peer.handle, form)
        self.sync(form)
        self.assertEqual([m.message for m in self.peer.received], [hp.WM_HOSTCMD])

    def test_second_copy_posts_nothing_and_brings_the_first_forward(self):
        first, announced = self.start()
        second = subprocess.Popen([self.program, str(self.peer.handle)], env=self.env, stderr=subprocess.DEVNULL)
        self.assertEqual(second.wait(20), 0)  # 0: the running copy answered
        self.sync(announced.wparam)
        self.assertEqual([m for m in self.peer.received if m.sender_pid == second.pid], [])
        self.assertIsNone(first.poll())

    def test_leftover_files_go_and_a_short_message_file_is_taken(self):
        for name in ("Del1.MB", "delx.mb", "Keep.MB"):
            open(os.path.join(self.root, name), "w").close()
        child, announced = self.start()
        self.sync(announced.wparam)
        self.assertFalse(os.path.exists(os.path.join(self.root, "Del1.MB")))
        self.assertFalse(os.path.exists(os.path.join(self.root, "delx.mb")))
        self.assertTrue(os.path.exists(os.path.join(self.root, "Keep.MB")))

        self.peer.short_message("001", 5, "厨房已收到", announced.wparam)
        self.sync(announced.wparam)
        self.assertFalse(os.path.exists(self.peer.exchange.file("DX")))

    def test_close_message_and_sigterm_end_it_the_same_way(self):
        for ending in ("close", "sigterm"):
            with self.subTest(ending=ending):
                child, announced = self.start()
                if ending == "close":
                    self.peer.post(WM_CLOSE, 0, 0, announced.wparam)
                else:
                    child.send_signal(signal.SIGTERM)
                self.assertEqual(child.wait(20), 0)
                self.assertEqual(self.tavrin_windows(), [])
                self.peer.received.clear()


if __name__ == "__main__":
    unittest.main()

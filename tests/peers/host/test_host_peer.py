"""The host peer's module interface, as later tests and the demo use it."""

import os
import select
import shutil
import stat
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_peer as hp  # noqa: E402

# How long a wait for the host may take before it counts as never: the suite runs on a
# loaded machine, where a thread of the host may not run for seconds.
WAIT = 60


class HostPeerModuleTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="host_peer_py_")
        self.folder = hp.message_folder(os.path.join(self.root, "msg"))
        self.exchange = os.path.join(self.root, "TXT")

    def tearDown(self):
        shutil.rmtree(self.root)

    def raw(self, name):
        with open(os.path.join(self.exchange, name), "rb") as f:
            return f.read()

    def test_host_files_read_as_tavrin_reads_them(self):
        folder = hp.ExchangeFolder(self.exchange)
        folder.write_stations([(1, "Com2"), "2 主机 Com3"])
        folder.write_terminals([(12, 1), (7, 2)])
        folder.write_short_message("7", 5, "你好")
        folder.write_category(2, ["001 宫保鸡丁"])
        stations = folder.read_lines("基站")
        self.assertEqual([(s[0], s[-4:]) for s in stations], [("1", "Com2"), ("2", "Com3")])
        terminals = folder.read_lines("点菜机")
        self.assertEqual([(t[:3], t[-1]) for t in terminals], [("012", "1"), ("007", "2")])
        line = self.raw("DX.Txt").decode("gbk").rstrip("\r\n")
        self.assertEqual((line[0:3], line[4:7], line[8:]), ("7  ", "005", "你好"))
        self.assertEqual(self.raw("菜品表.Txt"), "001 宫保鸡丁\r\n".encode("gbk"))
        self.assertEqual(hp.decode_lines(b"a\rb\nc\r\n"), ["a", "b", "c"])

    def test_scripted_answers_served_in_background(self):
        answers = lambda digit, request: [request[0].lower(), "第%d口" % digit]  # noqa: E731
        login = lambda operator, password: operator == "12" and password == "ab"  # noqa: E731
        with hp.HostPeer(self.exchange, self.folder, answers=answers, login=login) as peer:
            peer.serve_in_background()
            tavrin = hp.Window(self.folder, "TMainFrm", "Tavrin")
            got = []
            hp.post(self.folder, peer.handle, hp.WM_HOSTCMD, tavrin.handle, tavrin.handle)
            # The message is received before the host has acted on it: wait for the act.
            peer.wait_event(lambda e: e["event"] == "announced")
            self.assertEqual(peer.tavrin_handle, tavrin.handle)

            peer.exchange.write_lines("T4", ["KHKH 003", "0000000001"])
            hp.post(self.folder, peer.handle, hp.WM_HOSTCMD, 0, 4)
            peer.exchange.write_lines("DL", ["12   ab"])
            hp.post(self.folder, peer.handle, hp.WM_HOSTCMD, 0, hp.CODE_LOGIN)
            while len(got) < 2:
                select.select([tavrin], [], [], WAIT)
                tavrin.receive_pending(lambda m: got.append((m.message, m.wparam, m.lparam)) or 0)
            tavrin.close()
        self.assertEqual(got, [(hp.WM_HOSTCMD, 0, 4), (hp.WM_HOSTCMD, 0, hp.CODE_LOGIN)])
        self.assertEqual(self.raw("R4.Txt"), "khkh 003\r\n第4口\r\n".encode("gbk"))
        self.assertEqual(self.raw("DL.Txt"), b"1\r\n")
        self.assertEqual([m.message for m in peer.received], [hp.WM_HOSTCMD] * 3)

    def test_login_answers_as_raw_lines_removed_kept_or_late(self):
        request = "12   ab\r\n".encode("gbk")
        cases = [
            ("1", b"1"), ("1\r\n", b"1\r\n"), (" 1", b" 1"), ("1 ", b"1 "), ("0", b"0"), ("", b""),
            ("\r\n1\r\n", b"\r\n1\r\n"), (True, b"1\r\n"), (False, b"0\r\n"), (b"\xb4\xed", b"\xb4\xed"),
            (hp.LOGIN_MISSING, None), (hp.LOGIN_KEEP, request),
        ]
        with hp.HostPeer(self.exchange, self.folder) as peer:
            peer.serve_in_background()
            tavrin = hp.Window(self.folder, "TMainFrm", "Tavrin")
            hp.post(self.folder, peer.handle, hp.WM_HOSTCMD, tavrin.handle, tavrin.handle)
            peer.wait_event(lambda e: e["event"] == "announced")

            def log_in(delay=0.0):
                """One request as tavrin makes it; the seconds until code 10 came back."""
                peer.login_delay = delay
                peer.exchange.write_raw("DL", request)
                started = time.monotonic()
                hp.post(self.folder, peer.handle, hp.WM_HOSTCMD, 0, hp.CODE_LOGIN)
                got = []
                while not got:
                    self.assertTrue(select.select([tavrin], [], [], WAIT)[0], "no code 10")
                    tavrin.receive_pending(lambda m: got.append((m.message, m.wparam, m.lparam)) or 0)
                self.assertEqual(got, [(hp.WM_HOSTCMD, 0, hp.CODE_LOGIN)])
                return time.monotonic() - started

            for reply, expected in cases:
                peer.login = reply
                log_in()
                path = os.path.join(self.exchange, "DL.Txt")
                self.assertEqual(self.raw("DL.Txt") if os.path.exists(path) else None, expected, repr(reply))
            peer.login = lambda operator, password: operator == "12" and password == "ab"
            self.assertGreaterEqual(log_in(delay=0.3), 0.3)
            self.assertEqual(self.raw("DL.Txt"), b"1\r\n")
            tavrin.close()
        logins = [e for e in peer.events if e["event"] == "login"]
        self.assertEqual(len(logins), len(cases) + 1)
        self.assertTrue(all(e["operator"] == "12" and e["answered"] for e in logins))
        self.assertNotIn("ab", repr([e for e in logins if "raw" not in e]))

    def test_send_returns_the_handlers_result_and_times_out(self):
        with hp.HostPeer(self.exchange, self.folder) as peer:
            peer.serve_in_background()
            self.assertEqual(hp.send(self.folder, peer.handle, 0x123, 1, 2, timeout=WAIT), 0)
            quiet = hp.Window(self.folder, "Quiet", "quiet")
            with self.assertRaises(hp.WinMsgError):
                hp.send(self.folder, quiet.handle, 1, timeout=0.2)
            self.assertEqual(hp.find_window(self.folder, "Quiet"), quiet.handle)
            quiet.close()
            self.assertEqual(hp.find_window(self.folder, "Quiet"), 0)
            with self.assertRaises(hp.WinMsgError):
                hp.post(self.folder, quiet.handle, 1)
        self.assertEqual([n for n in os.listdir(self.folder) if n.startswith("reply-")], [])

    def test_folder_open_to_others_is_refused(self):
        path = os.path.join(self.root, "open")
        os.mkdir(path)
        os.chmod(path, 0o777)
        with self.assertRaises(hp.WinMsgError):
            hp.message_folder(path)
        self.assertEqual(stat.S_IMODE(os.stat(self.folder).st_mode), 0o700)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The host program of the tests: a stand-in cashier program for tavrin.

Written from the window-message contract (docs/window-messages.md) and tavrin's
host interface, not from either program's code. It

* creates a window of its own (``<handle>.sock`` and ``<handle>.win`` in the
  message folder) and records every message it receives;
* starts a program with its window handle as the only argument (argv, no shell);
* writes the host's exchange files (GBK, CR LF after every line, written to a
  temporary file and renamed into place): 基站.Txt, 点菜机.Txt, 酒店名称.Txt, the
  ten category files, DX.Txt, R<n>.Txt and the log-in answer DL.Txt;
* answers tavrin's messages by a script: request files by a table or a callable,
  log-ins by a table or a callable, the download handshake by a set of category
  files.

Use it as a module::

    peer = HostPeer(exchange_dir, answers={"KJ   007": ["欢迎"]})
    proc = peer.start("./tavrin")
    peer.wait_for(lambda m: m.message == WM_HOSTCMD and m.wparam != 0)
    ...
    peer.close()

or as a command driven by JSON lines on standard input (see ``serve`` below and
``python3 host_peer.py --help``).
"""

from __future__ import annotations

import argparse
import collections.abc as abc
import errno
import json
import os
import random
import select
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import asdict, dataclass, field
from typing import Any, Callable, Iterable, Mapping, Optional, Sequence, Union

WM_HOSTCMD = 0x500
WM_HOSTHELLO = 0x784

CODE_SHORT_MESSAGE = 0
CODE_LOGIN = 10
CODE_MENU_FILES = 11
CODE_SHOW_DOWNLOAD = 12

KIND_POSTED = 0
KIND_SENT = 1

MAX_HANDLE = 0x7FFFFFFF
DATAGRAM = struct.Struct("<IIqq")
REPLY = struct.Struct("<q")
UCRED = struct.Struct("iII")  # pid, uid, gid

CATEGORY_NAMES = {
    2: "菜品",
    3: "菜品类别",
    4: "包房名称",
    5: "菜品套餐",
    6: "菜品套餐内容",
    7: "推荐菜品",
    8: "推荐菜品内容",
    9: "客户要求",
    10: "退菜理由",
    11: "短信息",
}


class WinMsgError(Exception):
    """A failure of the message layer: folder refused, window gone, time-out."""


# --------------------------------------------------------------------------
# The message folder and windows
# --------------------------------------------------------------------------


def message_folder(path: Optional[str] = None) -> str:
    """The checked message folder: path, else $WINMSG_DIR, else
    $XDG_RUNTIME_DIR/winmsg, else /tmp/winmsg-<uid>; created 0700 when missing,
    refused when not a real directory of ours or writable by group or others."""
    if not path:
        path = os.environ.get("WINMSG_DIR") or ""
    if not path:
        runtime = os.environ.get("XDG_RUNTIME_DIR")
        path = runtime + "/winmsg" if runtime else "/tmp/winmsg-%d" % os.geteuid()
    path = path.rstrip("/") or "/"
    try:
        os.mkdir(path, 0o700)
    except FileExistsError:
        pass
    st = os.lstat(path)
    if not stat.S_ISDIR(st.st_mode):
        raise WinMsgError("message folder %s is not a directory" % path)
    if st.st_uid != os.geteuid():
        raise WinMsgError("message folder %s belongs to another user" % path)
    if st.st_mode & (stat.S_IWGRP | stat.S_IWOTH):
        raise WinMsgError("message folder %s is writable by group or others" % path)
    return path


def socket_path(folder: str, handle: int) -> str:
    return "%s/%d.sock" % (folder, handle)


def info_path(folder: str, handle: int) -> str:
    return "%s/%d.win" % (folder, handle)


def _new_socket() -> socket.socket:
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_PASSCRED, 1)
    return sock


def _write_atomically(path: str, data: bytes, mode: int = 0o644) -> None:
    directory = os.path.dirname(path) or "."
    fd, temp = tempfile.mkstemp(prefix=os.path.basename(path) + ".tmp-", dir=directory)
    try:
        os.fchmod(fd, mode)
        with os.fdopen(fd, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        os.rename(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except FileNotFoundError:
            pass
        raise


@dataclass
class Received:
    """One message taken by a window, in arrival order."""

    message: int
    kind: int
    wparam: int
    lparam: int
    sender_pid: int
    time: float = field(default_factory=time.monotonic)


class Window:
    """A window that receives messages: a bound datagram socket and its
    description file. Datagrams from another user id, without credentials or
    not 24 bytes long are dropped (and counted in ``dropped``)."""

    def __init__(self, folder: str, class_name: str, title: str):
        if any(c in class_name + title for c in "\r\n"):
            raise WinMsgError("window class or title holds a line break")
        self.folder = folder
        self.class_name = class_name
        self.title = title
        self.dropped = 0
        self.sock = _new_socket()
        rng = random.SystemRandom()
        for _ in range(64):
            handle = rng.randint(1, MAX_HANDLE)
            try:
                self.sock.bind(socket_path(folder, handle))
            except OSError as error:
                if error.errno == errno.EADDRINUSE:  # taken, or left by a dead window
                    continue
                raise
            self.handle = handle
            break
        else:
            raise WinMsgError("no free window handle")
        self.sock.setblocking(False)
        self._write_info()

    def _write_info(self) -> None:
        text = "%s\n%s\n%d\n" % (self.class_name, self.title, os.getpid())
        _write_atomically(info_path(self.folder, self.handle), text.encode("utf-8"), 0o600)

    def fileno(self) -> int:
        return self.sock.fileno()

    def close(self) -> None:
        if self.sock.fileno() < 0:
            return
        for path in (info_path(self.folder, self.handle), socket_path(self.folder, self.handle)):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass
        self.sock.close()

    def receive_pending(self, handler: Callable[[Received], int]) -> int:
        """Takes every waiting datagram; handler's result answers a sent one."""
        taken = 0
        while True:
            try:
                data, ancillary, flags, address = self.sock.recvmsg(64, socket.CMSG_SPACE(UCRED.size))
            except BlockingIOError:
                return taken
            creds = None
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_CREDENTIALS and len(payload) >= UCRED.size:
                    creds = UCRED.unpack(payload[: UCRED.size])
            if creds is None or creds[1] != os.geteuid() or flags & socket.MSG_TRUNC or len(data) != DATAGRAM.size:
                self.dropped += 1
                continue
            message, kind, wparam, lparam = DATAGRAM.unpack(data)
            if kind not in (KIND_POSTED, KIND_SENT):
                self.dropped += 1
                continue
            value = handler(Received(message, kind, wparam, lparam, creds[0]))
            taken += 1
            if kind == KIND_SENT and isinstance(address, str) and address:
                try:
                    self.sock.sendto(REPLY.pack(int(value or 0)), address)
                except OSError:
                    pass  # the sender gave up and removed its reply socket


def post(folder: str, handle: int, message: int, wparam: int = 0, lparam: int = 0) -> None:
    """Posts a message; raises WinMsgError when the window is missing or dead."""
    if not 1 <= handle <= MAX_HANDLE:
        raise WinMsgError("no window %d" % handle)
    # No SO_PASSCRED here: it would bind the socket to an abstract address.
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as sock:
        try:
            sock.connect(socket_path(folder, handle))
            sock.settimeout(1.0)
            sock.send(DATAGRAM.pack(message, KIND_POSTED, wparam, lparam))
        except (FileNotFoundError, ConnectionRefusedError) as error:
            raise WinMsgError("no window %d: %s" % (handle, error)) from None
        except OSError as error:
            raise WinMsgError("post to %d: %s" % (handle, error)) from None


_reply_sequence = 0


def send(folder: str, handle: int, message: int, wparam: int = 0, lparam: int = 0, timeout: float = 5.0) -> int:
    """Sends a message and returns the receiver's result; raises WinMsgError
    (TimeoutError inside) when no reply comes within timeout seconds."""
    global _reply_sequence
    if not 1 <= handle <= MAX_HANDLE:
        raise WinMsgError("no window %d" % handle)
    _reply_sequence += 1
    reply_path = "%s/reply-%d-py%d" % (folder, os.getpid(), _reply_sequence)
    with _new_socket() as sock:
        try:
            os.unlink(reply_path)
        except FileNotFoundError:
            pass
        sock.bind(reply_path)
        try:
            try:
                sock.connect(socket_path(folder, handle))
            except (FileNotFoundError, ConnectionRefusedError) as error:
                raise WinMsgError("no window %d: %s" % (handle, error)) from None
            deadline = time.monotonic() + timeout
            sock.settimeout(timeout)
            sock.send(DATAGRAM.pack(message, KIND_SENT, wparam, lparam))
            while True:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise WinMsgError("no reply from window %d within %.3f s" % (handle, timeout))
                sock.settimeout(remaining)
                try:
                    data, ancillary, _flags, _address = sock.recvmsg(64, socket.CMSG_SPACE(UCRED.size))
                except socket.timeout:
                    continue
                creds = [UCRED.unpack(p[: UCRED.size]) for lv, k, p in ancillary if k == socket.SCM_CREDENTIALS]
                if creds and creds[0][1] == os.geteuid() and len(data) == REPLY.size:
                    return REPLY.unpack(data)[0]
        finally:
            os.unlink(reply_path)


def _alive(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def list_windows(folder: str) -> list:
    """[(handle, class, title, pid)] of live windows, by handle."""
    windows = []
    for name in os.listdir(folder):
        stem = name[:-4] if name.endswith(".win") else ""
        if not stem.isdigit() or stem.startswith("0") or not 1 <= int(stem) <= MAX_HANDLE:
            continue
        try:
            with open(os.path.join(folder, name), "rb") as f:
                text = f.read(4097).decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        lines = text.replace("\r\n", "\n").split("\n")
        if len(lines) not in (3, 4) or (len(lines) == 4 and lines[3]) or not lines[2].isdigit():
            continue
        pid = int(lines[2])
        if pid > 0 and _alive(pid):
            windows.append((int(stem), lines[0], lines[1], pid))
    return sorted(windows)


def find_window(folder: str, class_name: Optional[str] = None, title: Optional[str] = None) -> int:
    """The first live window matching class and title exactly (None: any); 0 when none."""
    for handle, cls, ttl, _pid in list_windows(folder):
        if (class_name is None or cls == class_name) and (title is None or ttl == title):
            return handle
    return 0


# --------------------------------------------------------------------------
# The exchange folder
# --------------------------------------------------------------------------


def encode_lines(lines: Iterable[Union[str, bytes]]) -> bytes:
    """GBK text with CR LF after every line, the last one included."""
    out = bytearray()
    for line in lines:
        out += line if isinstance(line, bytes) else line.encode("gbk")
        out += b"\r\n"
    return bytes(out)


def decode_lines(data: bytes) -> list:
    """Lines of a GBK file; CR LF, a lone CR or a lone LF end a line."""
    text = data.decode("gbk", errors="replace")
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


class ExchangeFolder:
    """The folder TXT that tavrin shares with the host. File names are UTF-8 on
    disk, contents GBK."""

    def __init__(self, path: str):
        self.path = path
        os.makedirs(path, exist_ok=True)

    def file(self, name: str) -> str:
        return os.path.join(self.path, name if name.endswith(".Txt") else name + ".Txt")

    def write_lines(self, name: str, lines: Iterable[Union[str, bytes]]) -> str:
        path = self.file(name)
        _write_atomically(path, encode_lines(lines))
        return path

    def read_lines(self, name: str) -> Optional[list]:
        try:
            with open(self.file(name), "rb") as f:
                return decode_lines(f.read())
        except OSError:
            return None

    def remove(self, name: str) -> None:
        try:
            os.unlink(self.file(name))
        except FileNotFoundError:
            pass

    # The host's files, as tavrin reads them.
    def write_stations(self, stations: Sequence[Union[str, tuple]]) -> str:
        """基站.Txt: (number, port name) pairs become "<number>基站<port>"; a str is a raw line."""
        lines = [s if isinstance(s, str) else "%s基站%s" % (s[0], s[1]) for s in stations]
        return self.write_lines("基站", lines)

    def write_terminals(self, terminals: Sequence[Union[str, tuple]]) -> str:
        """点菜机.Txt: (number, station) pairs become "<nnn> 点菜机 <station>"; a str is a raw line."""
        lines = [t if isinstance(t, str) else "%03d 点菜机 %s" % (int(t[0]), t[1]) for t in terminals]
        return self.write_lines("点菜机", lines)

    def write_hotel_name(self, name: str) -> str:
        return self.write_lines("酒店名称", [name])

    def write_category(self, index: int, records: Sequence[Union[str, bytes]]) -> str:
        """The category file of index 2..11, e.g. 2 -> 菜品表.Txt."""
        return self.write_lines(CATEGORY_NAMES[index] + "表", records)

    def write_short_message(self, sender: str, receiver: Union[int, str], text: str) -> str:
        """DX.Txt: sender in 1-3, receiver in 5-7 (a number as three digits), text from 9."""
        receiver = "%03d" % receiver if isinstance(receiver, int) else receiver
        return self.write_lines("DX", ["%-3s %-3s %s" % (sender, receiver, text)])

    def write_answer(self, digit: int, lines: Sequence[Union[str, bytes]]) -> str:
        return self.write_lines("R%d" % digit, lines)

    def write_login_answer(self, accepted: bool) -> str:
        return self.write_lines("DL", ["1" if accepted else "0"])

    def write_raw(self, name: str, data: bytes) -> str:
        """The file exactly as given: no line end added, nothing encoded."""
        path = self.file(name)
        _write_atomically(path, data)
        return path


# --------------------------------------------------------------------------
# The host
# --------------------------------------------------------------------------

# answers: a callable(digit, request_lines) -> the whole answer file (first line
# included) or None for no answer; or a table {request first line or its code,
# blanks trimmed: answer lines after the first}, to which the request's own first
# line is put in front.
Answers = Union[Callable[[int, list], Optional[Sequence[str]]], Mapping[str, Sequence[str]], None]


def _after(delay: float, action: Callable[..., None], *args) -> None:
    """Runs action(*args) at once, or on a timer thread after delay seconds, as a slow
    host answers."""
    if delay > 0:
        timer = threading.Timer(delay, action, args)
        timer.daemon = True
        timer.start()
    else:
        action(*args)


class _LoginFile:
    """What the host does with DL.Txt instead of writing an answer."""

    def __init__(self, name: str):
        self.name = name

    def __repr__(self) -> str:
        return self.name


LOGIN_MISSING = _LoginFile("LOGIN_MISSING")
LOGIN_KEEP = _LoginFile("LOGIN_KEEP")

# login: a table {operator: password}; a callable(operator, password) giving a
# LoginReply (below); or one LoginReply for every log-in. None: no answer at all.
# A LoginReply is True/False (DL.Txt becomes "1" or "0" with CR LF), a str or bytes
# written into DL.Txt exactly as it stands ("1", " 1\r\n", "" ...), LOGIN_MISSING
# (DL.Txt removed) or LOGIN_KEEP (DL.Txt left as tavrin wrote it); code 10 follows
# in each case. A callable may also give None: that log-in gets no answer.
LoginReply = Union[bool, str, bytes, _LoginFile]
Login = Union[Callable[[str, str], Optional[LoginReply]], Mapping[str, str], LoginReply, None]
# download: {category index: records} written before code 11 is posted back, or
# a callable() -> that mapping or None for no answer.
Download = Union[Callable[[], Optional[Mapping[int, Sequence[str]]]], Mapping[int, Sequence[str]], None]


class HostPeer:
    """The host program: a window, an exchange folder and the scripted answers.

    ``pump()`` takes what waits on the window; ``serve_in_background()`` does so on
    a thread of its own until ``close()``. ``received`` holds every message in
    arrival order; ``events`` what the host did about them (answers written,
    log-ins decided)."""

    def __init__(
        self,
        exchange_dir: str,
        folder: Optional[str] = None,
        class_name: str = "HostPeer",
        title: str = "Host",
        answers: Answers = None,
        login: Login = None,
        download: Download = None,
        on_event: Optional[Callable[[dict], None]] = None,
        download_delay: float = 0.0,
        login_delay: float = 0.0,
        answer_delay: float = 0.0,
    ):
        self.folder = message_folder(folder)
        self.exchange = ExchangeFolder(exchange_dir)
        self.window = Window(self.folder, class_name, title)
        self.answers = answers
        self.login = login
        self.download = download
        # Seconds between code 11 and the answer (files written, code 11 posted back).
        self.download_delay = download_delay
        # Seconds between code 10 from tavrin and the answer (DL.Txt, code 10 back).
        self.login_delay = login_delay
        # Seconds between a request's notice and its answer (R<digit>.Txt, the digit back).
        self.answer_delay = answer_delay
        self.on_event = on_event
        self.tavrin_handle = 0
        self.received: list = []
        self.events: list = []
        self.children: list = []
        self._lock = threading.Condition()
        self._thread: Optional[threading.Thread] = None
        self._stop = False

    @property
    def handle(self) -> int:
        return self.window.handle

    # -- starting and talking ------------------------------------------------
    def start(self, program: str, args: Sequence[str] = (), env=None, cwd=None, **popen) -> subprocess.Popen:
        """Starts program with this window's handle as its first argument. The child
        gets WINMSG_DIR set to this host's message folder, so both meet there."""
        env = dict(os.environ if env is None else env)
        env["WINMSG_DIR"] = self.folder
        child = subprocess.Popen([program, str(self.handle), *args], env=env, cwd=cwd, shell=False, **popen)
        self.children.append(child)
        return child

    def target(self, handle: Optional[int]) -> int:
        handle = handle or self.tavrin_handle
        if not handle:
            raise WinMsgError("no window to talk to yet")
        return handle

    def post(self, message: int, wparam: int = 0, lparam: int = 0, target: Optional[int] = None) -> None:
        post(self.folder, self.target(target), message, wparam, lparam)

    def send(self, message: int, wparam: int = 0, lparam: int = 0, target: Optional[int] = None,
             timeout: float = 5.0) -> int:
        return send(self.folder, self.target(target), message, wparam, lparam, timeout)

    def hello(self, target: Optional[int] = None) -> None:
        """WM_HOSTHELLO with this window's handle; tavrin announces itself again."""
        self.post(WM_HOSTHELLO, self.handle, 0, target)

    def command(self, code: int, target: Optional[int] = None) -> None:
        self.post(WM_HOSTCMD, 0, code, target)

    def short_message(self, sender: str, receiver: Union[int, str], text: str, target: Optional[int] = None) -> None:
        self.exchange.write_short_message(sender, receiver, text)
        self.command(CODE_SHORT_MESSAGE, target)

    def answer(self, digit: int, lines: Sequence[str], target: Optional[int] = None) -> None:
        """Writes R<digit>.Txt and tells tavrin (by hand, outside the script)."""
        self.exchange.write_answer(digit, lines)
        self.command(digit, target)

    # -- receiving -----------------------------------------------------------
    def pump(self, timeout: float = 0.0) -> int:
        """Waits up to timeout seconds for input, then takes what waits."""
        ready, _, _ = select.select([self.window], [], [], max(0.0, timeout))
        return self.window.receive_pending(self._handle) if ready else 0

    def serve_in_background(self) -> None:
        self._thread = threading.Thread(target=self._serve, name="host-peer", daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        while not self._stop:
            self.pump(0.05)

    def wait_for(self, predicate: Callable[[Received], bool], timeout: float = 10.0, start: int = 0) -> Received:
        """The first received message from index start on that satisfies predicate;
        pumps the window itself unless a background thread does."""
        return self._wait(lambda: next((m for m in self.received[start:] if predicate(m)), None), timeout, "message")

    def wait_event(self, predicate: Callable[[dict], bool], timeout: float = 60.0) -> dict:
        """The first event that satisfies predicate, once the host has done what it
        tells of (a message is received before the host acts on it); pumps the window
        itself unless a background thread does."""
        return self._wait(lambda: next((e for e in self.events if predicate(e)), None), timeout, "event")

    def _wait(self, find: Callable[[], Any], timeout: float, what: str) -> Any:
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                found = find()
                if found is not None:
                    return found
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise WinMsgError("no matching %s within %.1f s" % (what, timeout))
                if self._thread:
                    self._lock.wait(remaining)
                    continue
            self.pump(remaining)

    def _handle(self, message: Received) -> int:
        with self._lock:
            self.received.append(message)
            self._lock.notify_all()
        self._emit({"event": "message", **asdict(message)})
        if message.message == WM_HOSTCMD:
            self._host_command(message)
        return 0

    def _emit(self, event: dict) -> None:
        with self._lock:
            self.events.append(event)
            self._lock.notify_all()
        if self.on_event:
            self.on_event(event)

    def _host_command(self, message: Received) -> None:
        if message.wparam != 0 and message.wparam == message.lparam:
            self.tavrin_handle = message.wparam  # tavrin announcing its window
            self._emit({"event": "announced", "handle": message.wparam})
        elif message.wparam == 0 and 1 <= message.lparam <= 9:
            self._answer_request(message.lparam)
        elif message.wparam == 0 and message.lparam == CODE_LOGIN:
            self._answer_login()
        elif message.wparam == 0 and message.lparam == CODE_MENU_FILES:
            self._answer_download()

    def _reply(self, code: int) -> None:
        try:
            self.command(code)
        except WinMsgError as error:
            self._emit({"event": "error", "text": str(error)})

    def _answer_request(self, digit: int) -> None:
        request = self.exchange.read_lines("T%d" % digit)
        answer = self._script_answer(digit, request) if request else None
        self._emit({"event": "request", "digit": digit, "lines": request, "answered": answer is not None})
        if answer is None:
            return
        _after(self.answer_delay, self._write_answer, digit, answer)

    def _write_answer(self, digit: int, answer: Sequence[str]) -> None:
        self.exchange.write_answer(digit, answer)
        self._reply(digit)

    def _script_answer(self, digit: int, request: list) -> Optional[Sequence[str]]:
        if callable(self.answers):
            return self.answers(digit, request)
        if not self.answers:
            return None
        first = request[0]
        body = self.answers.get(first)
        if body is None:
            body = self.answers.get(first[:4].strip())
        return None if body is None else [first, *body]

    def _answer_login(self) -> None:
        lines = self.exchange.read_lines("DL") or [""]
        operator, password = lines[0][:5].rstrip(" "), lines[0][5:]
        if self.login is None:
            reply = None
        elif callable(self.login):
            reply = self.login(operator, password)
        elif isinstance(self.login, abc.Mapping):
            reply = operator in self.login and self.login[operator] == password
        else:
            reply = self.login
        if reply is None:
            self._emit({"event": "login", "operator": operator, "answered": False})
            return
        _after(self.login_delay, self._write_login, operator, reply)

    def _write_login(self, operator: str, reply: LoginReply) -> None:
        event = {"event": "login", "operator": operator, "answered": True}
        if isinstance(reply, bool):
            self.exchange.write_login_answer(reply)
            event["accepted"] = reply
        elif reply is LOGIN_MISSING:
            self.exchange.remove("DL")
            event["file"] = "missing"
        elif reply is LOGIN_KEEP:
            event["file"] = "kept"
        else:
            data = reply if isinstance(reply, bytes) else reply.encode("gbk")
            self.exchange.write_raw("DL", data)
            event["raw"] = data.hex()
        # Told once the code 10 is on its way: a message posted after the event comes
        # after the answer.
        self._reply(CODE_LOGIN)
        self._emit(event)

    def _answer_download(self) -> None:
        categories = self.download() if callable(self.download) else self.download
        self._emit({"event": "download", "answered": categories is not None})
        if categories is None:
            return
        _after(self.download_delay, self._write_download, categories)

    def _write_download(self, categories: Mapping[int, Sequence[Union[str, bytes]]]) -> None:
        for index, records in categories.items():
            self.exchange.write_category(int(index), records)
        self._reply(CODE_MENU_FILES)

    # -- ending --------------------------------------------------------------
    def close(self, wait_children: float = 5.0) -> None:
        self._stop = True
        if self._thread:
            self._thread.join()
        for child in self.children:
            try:
                child.wait(wait_children)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        self.window.close()

    def __enter__(self) -> "HostPeer":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


# --------------------------------------------------------------------------
# The command: JSON lines on standard input, events on standard output
# --------------------------------------------------------------------------

USAGE = """Commands, one JSON object a line on standard input; every command may carry
an "id" that its result event repeats:
  {"cmd":"answers","table":{"KJ   007":["line", ...]},"delay":0.5}
                                                          answer table; delay: seconds
                                                          before answering
  {"cmd":"login","table":{"12":"ab"},"delay":0.5}        log-in table (null: no answers);
                                                          delay: seconds before answering
  {"cmd":"login","raw":" 1\r\n"}  or  {"raw":{"hex":"31"}}  every log-in: DL.Txt gets
                                                          exactly these bytes, then code 10
  {"cmd":"login","file":"missing"}  or  {"file":"keep"}   every log-in: DL.Txt removed, or
                                                          left as tavrin wrote it, then code 10
  {"cmd":"download","categories":{"2":["rec", {"hex":"C8C8"}, ...]},"delay":0.5}
                                                          menu files (null: no answers);
                                                          a record {"hex":..} is raw bytes,
                                                          delay: seconds before answering
  {"cmd":"write","name":"基站","lines":["1基站Com1"]}     write an exchange file
  {"cmd":"read","name":"T1"}                              read an exchange file
  {"cmd":"post","message":1280,"wparam":0,"lparam":1,"target":null}
  {"cmd":"send","message":1,"wparam":2,"lparam":3,"target":N,"timeout":5}
  {"cmd":"hello"}  {"cmd":"command","code":12}
  {"cmd":"start","program":"/path","args":[]}
  {"cmd":"find","class":"C","title":"T"}
  {"cmd":"received"}   {"cmd":"quit"}
Events on standard output: ready, message, announced, request, login, download,
error, result (ok, and what the command gives)."""


def _print_event(event: dict) -> None:
    sys.stdout.write(json.dumps(event, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def _run_command(peer: HostPeer, command: dict) -> dict:
    name = command.get("cmd")
    if name == "answers":
        peer.answers = command.get("table")
        peer.answer_delay = float(command.get("delay", 0.0))
    elif name == "login":
        raw = command.get("raw")
        kept = {"missing": LOGIN_MISSING, "keep": LOGIN_KEEP}
        if raw is not None:
            peer.login = bytes.fromhex(raw["hex"]) if isinstance(raw, dict) else raw.encode("gbk")
        elif "file" in command:
            peer.login = kept[command["file"]]
        else:
            peer.login = command.get("table")
        peer.login_delay = float(command.get("delay", 0.0))
    elif name == "download":
        categories = command.get("categories")
        peer.download = None if categories is None else {
            int(k): [bytes.fromhex(r["hex"]) if isinstance(r, dict) else r for r in v] for k, v in categories.items()}
        peer.download_delay = float(command.get("delay", 0.0))
    elif name == "write":
        return {"path": peer.exchange.write_lines(command["name"], command["lines"])}
    elif name == "read":
        return {"lines": peer.exchange.read_lines(command["name"])}
    elif name == "post":
        peer.post(command["message"], command.get("wparam", 0), command.get("lparam", 0), command.get("target"))
    elif name == "send":
        value = peer.send(command["message"], command.get("wparam", 0), command.get("lparam", 0),
                          command.get("target"), command.get("timeout", 5.0))
        return {"value": value}
    elif name == "hello":
        peer.hello(command.get("target"))
    elif name == "command":
        peer.command(command["code"], command.get("target"))
    elif name == "start":
        child = peer.start(command["program"], command.get("args", []))
        return {"pid": child.pid}
    elif name == "find":
        return {"handle": find_window(peer.folder, command.get("class"), command.get("title"))}
    elif name == "received":
        return {"messages": [asdict(m) for m in peer.received]}
    else:
        raise WinMsgError("unknown command %r" % name)
    return {}


def serve(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0], epilog=USAGE,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exchange", required=True, help="the exchange folder TXT")
    parser.add_argument("--folder", help="the message folder (default: $WINMSG_DIR, ...)")
    parser.add_argument("--class", dest="class_name", default="HostPeer")
    parser.add_argument("--title", default="Host")
    parser.add_argument("--answers", help="JSON file: the answer table")
    args = parser.parse_args(argv)
    answers = None
    if args.answers:
        with open(args.answers, encoding="utf-8") as f:
            answers = json.load(f)
    peer = HostPeer(args.exchange, args.folder, args.class_name, args.title, answers=answers, on_event=_print_event)
    _print_event({"event": "ready", "handle": peer.handle, "pid": os.getpid()})
    stdin = sys.stdin.buffer
    pending = b""
    try:
        while True:
            ready, _, _ = select.select([stdin, peer.window], [], [])
            if peer.window in ready:
                peer.pump()
            if stdin not in ready:
                continue
            chunk = os.read(stdin.fileno(), 65536)
            if not chunk:
                return 0
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not line.strip():
                    continue
                command = {}
                try:
                    command = json.loads(line.decode("utf-8"))
                    if command.get("cmd") == "quit":
                        _print_event({"event": "result", "id": command.get("id"), "ok": True})
                        return 0
                    result = _run_command(peer, command)
                    _print_event({"event": "result", "id": command.get("id"), "ok": True, **result})
                except (WinMsgError, OSError, ValueError, KeyError, TypeError) as error:
                    _print_event({"event": "result", "id": command.get("id"), "ok": False, "error": str(error)})
    finally:
        peer.close()


if __name__ == "__main__":
    sys.exit(serve())

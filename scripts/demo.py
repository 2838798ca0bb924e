#!/usr/bin/env python3
"""tavrin with two base stations on ptys and the test host: the stations' terminals
place requests, the host answers them; a network notice for terminal 005 (on a
loopback port of the demo's own) is answered "OK" and the base station's trace shows
its next poll telling the terminal that a message waits (03 FC); the main form is
shown and pictured; then the host brings up the download page (code 12), pictured
with the first port's terminals in its tree. Prints the paths of the pictures."""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "peers", "host"))
import host_peer as hp  # noqa: E402

WM_CLOSE = 0x10
WM_TRAYICON = 0x401
WM_LBUTTONDOWN = 0x201


def answer(digit, request):
    return [request[0], "欢迎光临", "订单已收到"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def send_notice(port, text):
    """One network notice (docs/network-messages.md); tavrin's answer."""
    frame = bytes([1]) + b"A" + struct.pack(">H", len(text)) + text.encode("ascii")
    with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
        connection.sendall(frame)
        answer = b""
        while True:
            data = connection.recv(16)
            if not data:
                return answer
            answer += data


def next_line(stream, timeout):
    """The next line of a child's output, or None after timeout seconds."""
    got = []
    reader = threading.Thread(target=lambda: got.append(stream.readline()), daemon=True)
    reader.start()
    reader.join(timeout)
    return got[0].rstrip("\n") if got and got[0] else None


def main():
    root = tempfile.mkdtemp(prefix="tavrin-demo-")
    program = os.path.join(root, "tavrin")
    shutil.copy(os.path.join(BUILD, "terminal-manager", "tavrin"), program)
    folder = os.path.join(root, "winmsg")
    os.mkdir(folder, 0o700)
    stations = subprocess.Popen([os.path.join(BUILD, "tests", "peers", "demo", "demo_stations"), root],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if stations.stdout.readline().strip() != "ready":
        sys.exit("demo: the base stations did not start")
    peer = hp.HostPeer(os.path.join(root, "TXT"), folder=folder, answers=answer)
    message_port = free_port()
    try:
        peer.exchange.write_stations([(1, "Com1"), (2, "Com2")])
        peer.exchange.write_terminals([(1, 1), (2, 1), (3, 1), (5, 2), (6, 2)])
        peer.exchange.write_hotel_name("好运酒家")
        peer.serve_in_background()
        child = peer.start(program, env=dict(os.environ, TAVRIN_MESSAGE_PORT=str(message_port)))
        announced = peer.wait_for(lambda m: m.message == hp.WM_HOSTCMD and m.wparam != 0, timeout=20)
        print("tavrin announced its window %d" % announced.wparam)
        deadline = time.monotonic() + 30
        while sum(1 for e in peer.events if e.get("event") == "request" and e["answered"]) < 4:
            if time.monotonic() > deadline:
                sys.exit("demo: the terminals' requests did not reach the host")
            time.sleep(0.2)
        for event in peer.events:
            if event.get("event") == "request":
                print("request from port %d: %s" % (event["digit"], " | ".join(event["lines"] or [])))
        print("network notice for terminal 005 on port %d: answered %r"
              % (message_port, send_notice(message_port, "005").decode("ascii", "replace")))
        trace = next_line(stations.stdout, 20)
        if not trace or "03 FC" not in trace:
            sys.exit("demo: no poll of terminal 005 told it a message waits")
        print(trace)
        hp.post(folder, announced.wparam, WM_TRAYICON, 0, WM_LBUTTONDOWN)
        time.sleep(1.5)  # let the form paint before the picture
        picture = os.path.join(BUILD, "demo", "tavrin-main-form.png")
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        subprocess.run([os.path.join(BUILD, "tests", "peers", "demo", "screen_grab"), picture], check=True)
        peer.command(hp.CODE_SHOW_DOWNLOAD)
        time.sleep(1.5)
        download_picture = os.path.join(BUILD, "demo", "tavrin-download-page.png")
        subprocess.run([os.path.join(BUILD, "tests", "peers", "demo", "screen_grab"), download_picture], check=True)
        hp.post(folder, announced.wparam, WM_CLOSE)
        child.wait(20)
        print("main form picture: %s" % picture)
        print("download page picture: %s" % download_picture)
    finally:
        peer.close()
        stations.stdin.close()
        stations.wait(10)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

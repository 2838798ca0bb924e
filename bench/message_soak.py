#!/usr/bin/env python3
"""Hostile traffic on tavrin's network message port, on loopback only.

tavrin runs as the host starts it (the test host, tests/peers/host) with one base
station on a pty (basestation-peer, terminals 3 and 5 answering every poll), its
message port moved by TAVRIN_MESSAGE_PORT to a free loopback port. Then 1,000
connections, at most 100 open at a time, each one of: random bytes; a stall with
nothing sent; a stall after half a header; a length over the limit followed by
1 MB; and every tenth a valid notice for terminal 5, whose answer must be "OK".
Every connection ends by itself: closed by tavrin, or given up by this script after
CONNECTION_BOUND seconds.

Prints tavrin's threads (before, most during, after) from /proc/<pid>/status, its
descriptors before and after, the base station's polls a second during the traffic
over those before (goal >= 0.9), and the valid notices sent and answered "OK".

Then the stalled phase: 400 clients from 127.0.0.2 connect, send nothing and
reconnect as soon as they are dropped, for 8 s, while a valid notice comes from
127.0.0.1 every 50 ms (each given 2 s, the time limit of tavrin's own sender).
Prints valid_ok_ratio (the share of those notices answered "OK", goal >= 0.95),
the threads and descriptors before, most during and after the phase, the
stalled connections made, and tavrin's CPU during the phase (a share of one core).

Exits 1 when the threads grow by more than one, descriptors stay open, a valid
notice of the first traffic goes unanswered, terminal 5 is never polled with 03 FC
(a message waits), or valid_ok_ratio stays below 0.95.
"""

import argparse
import asyncio
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "peers", "host"))
import host_peer as hp  # noqa: E402

WM_CLOSE = 0x10
CONNECTIONS = 1000
AT_ONCE = 100
CONNECTION_BOUND = 6.0  # seconds; tavrin closes a stalled connection after 2
RATE_WINDOW = 3.0  # seconds of polling measured before the traffic
MESSAGE_POLL_5 = b"0005FA03FCFF"  # 00 05 FA 03 FC FF
STALLED_CLIENTS = 400
STALLED_FROM = "127.0.0.2"
STALLED_PHASE = 8.0  # seconds
VALID_FROM = "127.0.0.1"
VALID_EVERY = 0.05  # seconds
VALID_BOUND = 2.0  # seconds; NotifyStationComputer's time limit
VALID_OK_GOAL = 0.95


def notice(sender: bytes, text: bytes) -> bytes:
    return bytes([len(sender)]) + sender + struct.pack(">H", len(text)) + text


def proc_value(pid: int, key: str) -> int:
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def descriptors(pid: int) -> int:
    return len(os.listdir("/proc/%d/fd" % pid))


def cpu_seconds(pid: int) -> float:
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PollCounter:
    """Reads the base station's frame trace (one hex frame a line) and keeps the
    time of every poll and the message-waiting polls of terminal 5."""

    def __init__(self, stream):
        self.stream = stream
        self.lock = threading.Lock()
        self.poll_times = []
        self.message_polls_5 = 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        pending = b""
        while True:
            chunk = os.read(self.stream.fileno(), 65536)
            if not chunk:
                return
            now = time.monotonic()
            lines = (pending + chunk).split(b"\n")
            pending = lines.pop()
            # 00 T ~T FF or 00 T ~T 03 FC FF: the polls, plain and message-waiting.
            polls = sum(1 for line in lines if len(line) == 8 or (len(line) == 12 and line.endswith(b"03FCFF")))
            with self.lock:
                self.poll_times.extend([now] * polls)
                self.message_polls_5 += sum(1 for line in lines if line == MESSAGE_POLL_5)

    def rate(self, start: float, end: float) -> float:
        with self.lock:
            count = sum(1 for t in self.poll_times if start <= t < end)
        return count / (end - start)


async def one_connection(port: int, kind: str, rng: random.Random) -> tuple:
    """(kind, answer bytes or None when tavrin never closed it)."""
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        return kind, None
    try:
        if kind == "valid":
            writer.write(notice(b"A", b"005"))
        elif kind == "random":
            writer.write(rng.randbytes(rng.randint(1, 2048)))
        elif kind == "half-header":
            writer.write(b"\x05AB")
        elif kind == "too-long":
            writer.write(b"\x00\xff\xff" + rng.randbytes(1 << 20))
        # "stall": nothing at all.
        try:
            await writer.drain()
        except (ConnectionError, OSError):
            return kind, b""  # closed by tavrin while the megabyte went out
        got = b""
        async with asyncio.timeout(CONNECTION_BOUND):
            while True:
                data = await reader.read(4096)
                if not data:
                    return kind, got
                got += data
    except TimeoutError:
        return kind, None
    except (ConnectionError, OSError):
        return kind, b""
    finally:
        writer.close()
        try:
            await writer.wait_closed()
        except (ConnectionError, OSError):
            pass


async def traffic(port: int) -> list:
    rng = random.Random(6701)
    kinds = ["random", "stall", "half-header", "too-long"]
    gate = asyncio.Semaphore(AT_ONCE)

    async def gated(i):
        async with gate:
            kind = "valid" if i % 10 == 0 else kinds[i % len(kinds)]
            return await one_connection(port, kind, rng)

    return await asyncio.gather(*(gated(i) for i in range(CONNECTIONS)))


async def stalled_client(port: int, until: float, made: list):
    """Connects from STALLED_FROM, sends nothing, and connects again once dropped."""
    while time.monotonic() < until:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(STALLED_FROM, 0))
        except OSError:
            await asyncio.sleep(0.01)
            continue
        made[0] += 1
        try:
            async with asyncio.timeout(max(0.0, until - time.monotonic())):
                while await reader.read(4096):
                    pass
        except (TimeoutError, ConnectionError, OSError):
            pass
        finally:
            writer.close()
            try:
                await writer.wait_closed()
            except (ConnectionError, OSError):
                pass


async def valid_notice(port: int) -> bool:
    """One notice for terminal 5 from VALID_FROM; true when answered "OK" in time."""
    try:
        async with asyncio.timeout(VALID_BOUND):
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(VALID_FROM, 0))
            try:
                writer.write(notice(b"A", b"005"))
                await writer.drain()
                got = b""
                while True:
                    data = await reader.read(4096)
                    if not data:
                        return got == b"OK"
                    got += data
            finally:
                writer.close()
    except (TimeoutError, ConnectionError, OSError):
        return False


async def stalled_phase(port: int) -> tuple:
    """(valid notices sent, answered OK, stalled connections made)."""
    until = time.monotonic() + STALLED_PHASE
    made = [0]
    stalled = [asyncio.create_task(stalled_client(port, until, made)) for _ in range(STALLED_CLIENTS)]
    await asyncio.sleep(0.5)  # the stalled clients hold the port before the first notice
    notices = []
    next_at = time.monotonic()
    while time.monotonic() < until:
        notices.append(asyncio.create_task(valid_notice(port)))
        next_at += VALID_EVERY
        await asyncio.sleep(max(0.0, next_at - time.monotonic()))
    answers = await asyncio.gather(*notices)
    await asyncio.gather(*stalled)
    return len(answers), sum(1 for ok in answers if ok), made[0]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    root = tempfile.mkdtemp(prefix="tavrin-soak-")
    program = os.path.join(root, "tavrin")
    shutil.copy(os.path.join(build, "terminal-manager", "tavrin"), program)
    folder = os.path.join(root, "winmsg")
    os.mkdir(folder, 0o700)
    port = free_port()
    station = subprocess.Popen(
        [os.path.join(build, "tests", "peers", "basestation", "basestation-peer"), "--map-folder", root,
         "--port", "Com1", "--terminal", "3", "--terminal", "5", "--trace"],
        stdout=subprocess.PIPE)
    peer = hp.HostPeer(os.path.join(root, "TXT"), folder=folder)
    child = None
    failures = []
    try:
        if not station.stdout.readline().startswith(b"device "):
            print("FAIL: the base station did not start")
            return 1
        counter = PollCounter(station.stdout)
        peer.exchange.write_stations([(1, "Com1")])
        peer.exchange.write_terminals([(3, 1), (5, 1)])
        peer.serve_in_background()
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVRIN_MESSAGE_PORT=str(port),
                   NAMED_EVENT_DIR=os.path.join(root, "events"))
        child = peer.start(program, env=env, stderr=subprocess.DEVNULL)
        announced = peer.wait_for(lambda m: m.message == hp.WM_HOSTCMD and m.wparam != 0, timeout=30)
        # The polling under way and settled before anything is measured.
        deadline = time.monotonic() + 30
        while counter.rate(time.monotonic() - 1, time.monotonic()) == 0:
            if time.monotonic() > deadline:
                print("FAIL: tavrin never polled")
                return 1
            time.sleep(0.1)
        time.sleep(1.0)

        threads_before = proc_value(child.pid, "Threads")
        fds_before = descriptors(child.pid)
        start = time.monotonic()
        time.sleep(RATE_WINDOW)
        rate_before = counter.rate(start, time.monotonic())

        most_threads = threads_before
        sampling = True

        def sample():
            nonlocal most_threads
            while sampling:
                most_threads = max(most_threads, proc_value(child.pid, "Threads"))
                time.sleep(0.02)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        traffic_start = time.monotonic()
        results = asyncio.run(traffic(port))
        traffic_end = time.monotonic()
        sampling = False
        sampler.join()
        rate_during = counter.rate(traffic_start, traffic_end)

        time.sleep(2.5)  # past tavrin's time limit for any connection it still held
        threads_after = proc_value(child.pid, "Threads")
        fds_after = descriptors(child.pid)

        valid = [answer for kind, answer in results if kind == "valid"]
        answered = sum(1 for answer in valid if answer == b"OK")
        kept_open = sum(1 for kind, answer in results if answer is None)
        answered_hostile = sum(1 for kind, answer in results if kind != "valid" and answer)
        ratio = rate_during / rate_before if rate_before else 0.0

        print("connections %d, %d at a time, %.1f s" % (len(results), AT_ONCE, traffic_end - traffic_start))
        print("threads before %d, most during %d, after %d" % (threads_before, most_threads, threads_after))
        print("descriptors before %d, after %d" % (fds_before, fds_after))
        print("polls a second before %.0f, during %.0f, during over before %.3f (goal >= 0.9: %s)"
              % (rate_before, rate_during, ratio, "met" if ratio >= 0.9 else "NOT met"))
        print("valid notices sent %d, answered OK %d" % (len(valid), answered))
        for kind in ("random", "stall", "half-header", "too-long", "valid"):
            answers = [answer for k, answer in results if k == kind]
            print("  %-11s %4d connections: %4d closed by tavrin, %4d answered OK"
                  % (kind, len(answers), sum(1 for a in answers if a is not None),
                     sum(1 for a in answers if a == b"OK")))
        print("hostile connections answered %d (random bytes that happen to frame a notice), "
              "left open by tavrin past %.0f s %d" % (answered_hostile, CONNECTION_BOUND, kept_open))
        print("message-waiting polls of terminal 5 (00 05 FA 03 FC FF): %d" % counter.message_polls_5)

        # The stalled phase, measured from where the first traffic left tavrin.
        phase_threads_before = threads_after
        phase_fds_before = fds_after
        phase_most = [phase_threads_before, phase_fds_before]
        sampling = True

        def sample_phase():
            while sampling:
                phase_most[0] = max(phase_most[0], proc_value(child.pid, "Threads"))
                phase_most[1] = max(phase_most[1], descriptors(child.pid))
                time.sleep(0.02)

        sampler = threading.Thread(target=sample_phase, daemon=True)
        sampler.start()
        cpu_start = cpu_seconds(child.pid)
        phase_start = time.monotonic()
        sent, ok, made = asyncio.run(stalled_phase(port))
        phase_seconds = time.monotonic() - phase_start
        cpu_share = (cpu_seconds(child.pid) - cpu_start) / phase_seconds
        sampling = False
        sampler.join()
        time.sleep(2.5)  # past tavrin's time limit for any connection it still held
        phase_threads_after = proc_value(child.pid, "Threads")
        phase_fds_after = descriptors(child.pid)
        valid_ok_ratio = ok / sent if sent else 0.0

        print("stalled phase: %d clients from %s for %.0f s, %d connections made; a notice from %s every %.0f ms"
              % (STALLED_CLIENTS, STALLED_FROM, STALLED_PHASE, made, VALID_FROM, VALID_EVERY * 1000))
        print("valid notices sent %d, answered OK within %.0f s %d" % (sent, VALID_BOUND, ok))
        print("valid_ok_ratio %.3f (goal >= %.2f: %s)"
              % (valid_ok_ratio, VALID_OK_GOAL, "met" if valid_ok_ratio >= VALID_OK_GOAL else "NOT met"))
        print("threads before %d, most during %d, after %d"
              % (phase_threads_before, phase_most[0], phase_threads_after))
        print("descriptors before %d, most during %d, after %d"
              % (phase_fds_before, phase_most[1], phase_fds_after))
        print("tavrin CPU during the phase %.2f of a core (%.1f s)" % (cpu_share, phase_seconds))

        if valid_ok_ratio < VALID_OK_GOAL:
            failures.append("valid_ok_ratio %.3f under the stalled phase" % valid_ok_ratio)
        if max(phase_most[0], phase_threads_after) > phase_threads_before + 1:
            failures.append("threads grew from %d to %d in the stalled phase"
                            % (phase_threads_before, max(phase_most[0], phase_threads_after)))
        if phase_fds_after > phase_fds_before:
            failures.append("descriptors stayed open after the stalled phase (%d before, %d after)"
                            % (phase_fds_before, phase_fds_after))
        if max(most_threads, threads_after) > threads_before + 1:
            failures.append("threads grew from %d to %d" % (threads_before, max(most_threads, threads_after)))
        if fds_after > fds_before:
            failures.append("descriptors stayed open (%d before, %d after)" % (fds_before, fds_after))
        if answered != len(valid):
            failures.append("%d valid notices unanswered" % (len(valid) - answered))
        if counter.message_polls_5 == 0:
            failures.append("terminal 5 was never polled with 03 FC")
        if child.poll() is not None:
            failures.append("tavrin ended during the traffic (status %d)" % child.returncode)
        hp.post(folder, announced.wparam, WM_CLOSE)
        child.wait(20)
    finally:
        if child is not None and child.poll() is None:
            child.kill()
            child.wait()
        peer.close()
        station.send_signal(signal.SIGTERM)
        station.wait(10)
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

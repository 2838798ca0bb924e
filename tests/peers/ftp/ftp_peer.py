#!/usr/bin/env python3
"""A loopback FTP server for tests: pyftpdlib on 127.0.0.1 with one user and one
folder, logging every command line it receives to a file (the password masked,
over-long lines too). It prints the port it listens on as the first line of its
standard output, then serves until it is terminated.

  ftp_peer.py --folder DIR --user NAME --password-file FILE --log FILE [--port N]

The password is read from a file, never from the command line. With --silent the
server accepts connections and never answers, to stand for a dead peer. With
--stall-after N every download sends N bytes and then nothing more, keeping its
data connection open, to stand for a transfer that stalls.
"""

import argparse
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

# Longer than any path the client may send (2047 bytes and a command word), so an
# over-long line still reaches the log whole instead of being cut by the server.
MAX_LINE = 64 * 1024


class LoggingHandler(FTPHandler):
    command_log = None
    log_lock = threading.Lock()

    def _log(self, text):
        with self.log_lock:
            self.command_log.write(text + "\n")
            self.command_log.flush()

    def collect_incoming_data(self, data):
        self._in_buffer.append(data)
        self._in_buffer_len += len(data)
        if self._in_buffer_len > MAX_LINE:
            head = b"".join(self._in_buffer)[:64].decode("utf8", "replace")
            self._log("OVERLONG %d %s" % (self._in_buffer_len, head))
            self.respond_w_warning("500 Command too long.")
            self._in_buffer = []
            self._in_buffer_len = 0

    def pre_process_command(self, line, cmd, arg):
        if cmd == "PASS":
            self._log("PASS ******")
        else:
            self._log(line)
        return super().pre_process_command(line, cmd, arg)


class StallingDTPHandler(DTPHandler):
    stall_after = 0

    def use_sendfile(self):
        return False

    def send(self, data):
        room = self.stall_after - self.tot_bytes_sent
        if room <= 0:
            # Nothing more goes out, and the loop stops asking to write.
            self.modify_ioloop_events(self.ioloop.READ)
            return 0
        return super().send(data[:room])


def serve_silently(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # never answered, never closed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder")
    parser.add_argument("--user")
    parser.add_argument("--password-file")
    parser.add_argument("--log")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--stall-after", type=int, default=0)
    args = parser.parse_args()
    if args.silent:
        serve_silently(args.port)
        return
    with open(args.password_file, encoding="utf8") as f:
        password = f.read().rstrip("\n")
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.folder, perm="elradfmwMT")
    LoggingHandler.authorizer = authorizer
    LoggingHandler.command_log = open(args.log, "a", encoding="utf8")
    LoggingHandler.passive_ports = None
    if args.stall_after > 0:
        StallingDTPHandler.stall_after = args.stall_after
        LoggingHandler.dtp_handler = StallingDTPHandler
    server = FTPServer(("127.0.0.1", args.port), LoggingHandler)
    print(server.address[1], flush=True)
    sys.stdout.flush()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging

    logging.basicConfig(level=logging.WARNING)
    main()

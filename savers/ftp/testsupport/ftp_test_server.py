#!/usr/bin/python3
"""A loopback FTP server for the FTP tests (pyftpdlib), started by the test.

Prints "PORTS <normal> <busy>" on stdout once both ports listen, then serves
until it is terminated or the process that started it ends. <busy> answers every connection with 421 and closes.

Users (home <root>/home, password "secret"; anonymous: home <root>/anon):
  tarsel    a well-behaved user; <home>/readonly is read-only for it
  silent    the server never answers USER silent
  endless   USER endless is answered with a reply line that never ends
  stall     the data connection of a STOR is accepted but never read
  full      STOR is answered with 452
  decoy     PASV names 127.0.0.99 (the port listens there too, as a decoy, and
            on the control connection's address); a connection to the decoy
            is logged as "DECOY <bytes received>"
  nosize    SIZE is answered with 502 (not implemented)
  mute      a STOR is received in full but its end is never confirmed (no 226)
  early     the data connection of a STOR is reset (SO_LINGER 0) once
            EARLY_BYTES bytes are in, and the STOR is answered with 226; SIZE
            is answered with 502, so only the data connection tells
  short     a STOR is received in full and confirmed, then the file is cut
            to half its size (SIZE gives the cut size)
  wordy     SIZE is answered with a reply of three lines, the size on the last
Every command received is appended to the --log file as one line
("PASS ******" for passwords).
"""
import argparse
import os
import socket
import struct
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.log import logger
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

PASSWORD = "secret"
MISBEHAVING = ("silent", "endless", "stall", "full", "decoy", "nosize", "mute", "early", "short", "wordy")
DECOY_HOST = "127.0.0.99"
EARLY_BYTES = 1000


def log_line(path, line):
    with open(path, "a") as log:
        log.write(line + "\n")


def listen_decoy(log_path):
    """Listens on DECOY_HOST and logs what the first connection sends;
    returns the port."""
    decoy = socket.create_server((DECOY_HOST, 0))

    def serve():
        peer, _ = decoy.accept()
        received = 0
        while chunk := peer.recv(1 << 16):
            received += len(chunk)
        log_line(log_path, "DECOY %d" % received)

    threading.Thread(target=serve, daemon=True).start()
    return decoy.getsockname()[1]


class ScriptedDTPHandler(DTPHandler):
    def enable_receiving(self, type, cmd):
        if self.cmd_channel.username == "stall":
            self._initialized = True  # accepted, never read
            return
        super().enable_receiving(type, cmd)

    def handle_read(self):
        if self.cmd_channel.username != "early":
            return super().handle_read()
        try:
            chunk = self.socket.recv(EARLY_BYTES - self.tot_bytes_received)
        except BlockingIOError:
            return None
        except OSError:
            return self.handle_error()
        if not chunk:
            return self.handle_close()
        self.tot_bytes_received += len(chunk)
        self.file_obj.write(chunk)
        if self.tot_bytes_received < EARLY_BYTES:
            return None
        # Reset, not a clean end: what the client sent after stays unread.
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.transfer_finished = True
        self._resp = ("226 Transfer complete.", logger.debug)
        self.close()

    handle_read_event = handle_read


class ScriptedHandler(FTPHandler):
    dtp_handler = ScriptedDTPHandler
    log_path = None

    def pre_process_command(self, line, cmd, arg):
        log_line(self.log_path, "PASS ******" if cmd == "PASS" else line)
        if cmd == "USER" and arg == "silent":
            return
        if cmd == "USER" and arg == "endless":
            self.push("500 " + "x" * (1 << 20))
            return
        if cmd == "STOR" and self.username == "full":
            self.respond("452 Insufficient storage space.")
            return
        if cmd == "SIZE" and self.username in ("nosize", "early"):
            self.respond("502 Command not implemented.")
            return
        if cmd == "SIZE" and self.username == "wordy":
            path = self.fs.ftp2fs(arg)
            if not os.path.isfile(path):
                self.respond("550 No such file.")
                return
            self.push("213-The size of %s\r\n213-in bytes follows\r\n" % arg)
            self.respond("213 %d" % os.path.getsize(path))
            return
        if cmd == "PASV" and self.username == "decoy":
            # The real data port is the decoy's port on the server's address.
            self.passive_ports = [listen_decoy(self.log_path)]
            self.masquerade_address = DECOY_HOST
        super().pre_process_command(line, cmd, arg)

    def on_file_received(self, file):
        if self.username == "short":
            os.truncate(file, os.path.getsize(file) // 2)

    def respond(self, resp, logfun=None):
        if self.username == "mute" and resp.startswith("226"):
            return
        if logfun is None:
            super().respond(resp)
        else:
            super().respond(resp, logfun)


class BusyHandler(FTPHandler):
    def handle(self):
        self.respond("421 Too many connections. Service temporarily unavailable.")
        self.close_when_done()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()

    home = os.path.join(args.root, "home")
    anon = os.path.join(args.root, "anon")
    readonly = os.path.join(home, "readonly")
    for folder in (home, anon, readonly):
        os.makedirs(folder, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user("tarsel", PASSWORD, home, perm="elradfmwMT")
    authorizer.override_perm("tarsel", readonly, "elr", recursive=True)
    for name in MISBEHAVING:
        authorizer.add_user(name, PASSWORD, home, perm="elradfmwMT")
    authorizer.add_anonymous(anon, perm="elradfmw")

    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.log_path = args.log
    ScriptedHandler.auth_failed_timeout = 0.01  # answer a wrong password at once
    ioloop = IOLoop()
    normal = FTPServer((args.host, 0), ScriptedHandler, ioloop=ioloop)
    busy = FTPServer((args.host, 0), BusyHandler, ioloop=ioloop)
    # Ends with the test that started it, however that test ends.
    parent = os.getppid()
    ioloop.call_every(0.2, lambda: os.getppid() != parent and os._exit(0))
    print("PORTS %d %d" % (normal.address[1], busy.address[1]), flush=True)
    try:
        normal.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the bundled demo site on the loopback address.

Every request is logged to stdout, one line each ("GET /path?query 200"), so
tests and people can see exactly what the client asked for. With --log-times
each line starts with the time the request arrived, in seconds since the epoch,
for benchmarks that set it beside the times the pages report.

With --flash-dir DIR the files of DIR are served under /flash/: the pages'
Flash content is built from source into the build tree, not kept in the site.
With --ruffle-dir DIR the Flash player's files are served under /ruffle/, as a
site that hosts the player itself would, for the start-up benchmark's bare
window. With --no-flash-start-page the server list comes without its Flash
panel, for figures to set beside those from before the site had Flash.
With --game-page URL the server list's first server enters that page instead
of the demo's game (its quorvane-game-page meta tag, filled as the list is
served), for the start-up benchmark to measure another game.

Beside the pages runs a game server as the Flash games of the day had one: a
TCP port (--game-socket-port, 8733 unless told otherwise, 0 for none) that
answers a Flash policy request (<policy-file-request/> and a zero byte) with
the policy for that port, and otherwise speaks lines of UTF-8:
HELLO <name> is answered WELCOME <name>, SAY <text> is answered
CHAT <name>: <text>. The game pages learn its port from the site (their
quorvane-game-socket meta tag, filled as the page is served). --policy-port
serves the master policy as port 843 did, and --echo-port sends back every
byte it is sent, for the socket benchmark. What these ports are told goes to
the same log, as "SOCKET <what> ..." lines.
"""
import argparse
import functools
import html
import http.server
import io
import os
import posixpath
import re
import signal
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

# The request log has lines from the pages' requests and from the sockets'
# threads; each line goes out whole.
_log_lock = threading.Lock()


def log_line(text, arrived=None, log_times=False):
    stamp = "%.4f " % (arrived if arrived is not None else time.time()) if log_times else ""
    with _log_lock:
        sys.stdout.write("%s%s\n" % (stamp, text))
        sys.stdout.flush()


POLICY_REQUEST = b"<policy-file-request/>\0"


def policy(ports):
    return ('<?xml version="1.0"?>\n<cross-domain-policy>\n'
            '<site-control permitted-cross-domain-policies="master-only"/>\n'
            '<allow-access-from domain="*" to-ports="%s"/>\n'
            '</cross-domain-policy>\n' % ",".join(str(p) for p in ports)).encode() + b"\0"


class SocketServer(socketserver.ThreadingTCPServer):
    """A TCP service of the site, its connections ended when it stops.

    Handler threads are not daemons: stop() cuts every live connection so
    each thread returns, and then waits for them.
    """
    allow_reuse_address = True
    daemon_threads = False
    block_on_close = True

    def __init__(self, address, handler, log_times):
        self.log_times = log_times
        self.live = set()
        self.live_lock = threading.Lock()
        self.thread = None
        super().__init__(address, handler)

    @property
    def port(self):
        return self.server_address[1]

    def log(self, text):
        log_line("SOCKET " + text, log_times=self.log_times)

    def start(self):
        self.thread = threading.Thread(target=self.serve_forever, name="socket-%d" % self.port)
        self.thread.start()

    def process_request(self, request, client_address):
        with self.live_lock:
            self.live.add(request)
        super().process_request(request, client_address)

    def shutdown_request(self, request):
        with self.live_lock:
            self.live.discard(request)
        super().shutdown_request(request)

    def stop(self):
        self.shutdown()
        with self.live_lock:
            for conn in list(self.live):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        self.server_close()
        self.thread.join()


class PolicyHandler(socketserver.BaseRequestHandler):
    """The master policy (port 843): one answer to a policy request, then closed."""

    def handle(self):
        request = b""
        try:
            while POLICY_REQUEST.startswith(request) and len(request) < len(POLICY_REQUEST):
                chunk = self.request.recv(len(POLICY_REQUEST) - len(request))
                if not chunk:
                    return
                request += chunk
            if request == POLICY_REQUEST:
                self.request.sendall(policy(self.server.policy_ports))
                self.server.log("policy %d" % self.server.port)
            else:
                self.server.log("bad-policy %r" % request)
        except OSError:
            pass  # the asker went away, or the site is stopping


class GameHandler(socketserver.BaseRequestHandler):
    """One player's connection to the game server."""
    MAX_LINE = 4096

    def handle(self):
        self.name = None
        try:
            self.talk()
        except OSError:
            # Cut off by the player (or by the site stopping): nothing to answer.
            self.server.log("bye %s" % (self.name or "-"))

    def talk(self):
        data = b""
        # A policy request and a first line are told apart by their first bytes.
        while POLICY_REQUEST.startswith(data) and len(data) < len(POLICY_REQUEST):
            chunk = self.request.recv(4096)
            if not chunk:
                return
            data += chunk
        if data.startswith(POLICY_REQUEST):
            self.request.sendall(policy([self.server.port]))
            self.server.log("policy %d" % self.server.port)
            return
        while True:
            while b"\n" in data:
                line, data = data.split(b"\n", 1)
                if not self.answer(line.rstrip(b"\r").decode("utf-8", "replace")):
                    return
            if len(data) > self.MAX_LINE:
                self.request.sendall(b"ERROR line too long\n")
                self.server.log("bad too-long")
                return
            chunk = self.request.recv(4096)
            if not chunk:
                break
            data += chunk
        self.server.log("bye %s" % (self.name or "-"))

    def answer(self, line):
        """Answers one line; False ends the connection."""
        command, _, rest = line.partition(" ")
        if command == "HELLO" and rest.strip():
            self.name = rest.strip()
            self.request.sendall(("WELCOME %s\n" % self.name).encode())
            self.server.log("hello %s" % self.name)
        elif command == "SAY" and self.name:
            self.request.sendall(("CHAT %s: %s\n" % (self.name, rest)).encode())
            self.server.log("say %s %s" % (self.name, rest))
        elif command == "BYE":
            self.server.log("bye %s" % (self.name or "-"))
            return False
        else:
            self.request.sendall(b"ERROR " + (b"say hello first" if command == "SAY"
                                               else b"unknown command") + b"\n")
            self.server.log("bad %s" % line)
        return True


class EchoHandler(socketserver.BaseRequestHandler):
    """Sends back every byte, for timing the road bytes take."""

    def handle(self):
        echoed = 0
        try:
            while True:
                chunk = self.request.recv(65536)
                if not chunk:
                    break
                self.request.sendall(chunk)
                echoed += len(chunk)
        except OSError:
            pass
        self.server.log("echo %d" % echoed)


class Handler(http.server.SimpleHTTPRequestHandler):
    log_times = False
    poll_ms = 1000
    flash_dir = None
    ruffle_dir = None
    start_page_flash = True
    game_page = ""
    game_socket_port = 0
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".swf": "application/x-shockwave-flash",
                             # The engine compiles WebAssembly as it streams in
                             # only when it comes as such.
                             ".wasm": "application/wasm"})

    def setup(self):
        super().setup()
        self.arrived = time.time()

    def log_message(self, fmt, *args):
        pass

    def log_request(self, code="-", size="-"):
        log_line("%s %s %s" % (self.command, self.path, code), self.arrived, self.log_times)

    def translate_path(self, path):
        bare = path.split("?", 1)[0].split("#", 1)[0]
        for prefix, folder in (("/flash/", self.flash_dir), ("/ruffle/", self.ruffle_dir)):
            if folder is not None and bare.startswith(prefix):
                # Resolved against "/" first, so no ".." climbs out of the folder.
                rest = posixpath.normpath("/" + urllib.parse.unquote(bare[len(prefix):]))
                return os.path.join(folder, *[p for p in rest.split("/") if p])
        return super().translate_path(path)

    def send_head(self):
        bare = self.path.split("?", 1)[0]
        if bare == "/serverlist.html" and (not self.start_page_flash or self.game_page):
            with open(self.translate_path(self.path), "rb") as f:
                page = f.read()
            if not self.start_page_flash:
                page = re.sub(rb"[ \t]*<!-- flash:.*?<!-- /flash -->\n", b"", page, flags=re.S)
            marker = b'<meta name="quorvane-game-page" content="">'
            page = page.replace(marker, marker.replace(
                b'""', b'"' + html.escape(self.game_page).encode() + b'"'))
            return self.send_bytes(page, "text/html; charset=utf-8")
        if bare.endswith(".html") and os.path.isfile(self.translate_path(self.path)):
            with open(self.translate_path(self.path), "rb") as f:
                page = f.read()
            # A game page learns where the game server is as the page is
            # served, as the sites of the day wrote it into their pages.
            marker = b'<meta name="quorvane-game-socket" content="">'
            if marker in page:
                port = str(self.game_socket_port or "").encode()
                return self.send_bytes(
                    page.replace(marker, marker.replace(b'""', b'"' + port + b'"')),
                    "text/html; charset=utf-8")
        # Vendored packages are kept compressed; the browser takes them as
        # they are.
        path = self.translate_path(self.path)
        if not os.path.exists(path) and os.path.isfile(path + ".gz"):
            f = open(path + ".gz", "rb")
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        return super().send_head()

    def send_bytes(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def do_POST(self):
        # Beacons sent as a page goes away arrive as posts.
        if self.path.startswith("/log/"):
            self.rfile.read(int(self.headers.get("Content-Length") or 0))
            self.send_response(204)
            self.end_headers()
            return
        self.send_error(405)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("/log/"):
            # Pages report what they receive here; the request log is the record.
            self.send_response(204)
            self.end_headers()
            return
        if path == "/serverlist/online":
            body = b'{"online": 1024, "next": %d}' % self.poll_ms
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def send_response(self, code, message=None):
        self.status = code
        super().send_response(code, message)

    def end_headers(self):
        # Pages are served fresh; pictures and scripts may be cached, which is
        # what the cache-clearing button is for. An error never is: a file
        # missing for a moment (content not built yet) must not stay missing
        # for a day.
        path = self.path.split("?")[0]
        if (getattr(self, "status", 200) >= 400 or path.endswith(".html")
                or path.startswith(("/log/", "/serverlist/"))):
            self.send_header("Cache-Control", "no-store")
        else:
            self.send_header("Cache-Control", "max-age=86400")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8731)
    parser.add_argument("--log-times", action="store_true",
                        help="start each log line with the request's arrival time")
    parser.add_argument("--poll-ms", type=int, default=1000,
                        help="how often the server list asks for the player count; "
                             "0 makes it ask once and then stay still")
    parser.add_argument("--flash-dir", metavar="DIR",
                        help="serve DIR's files under /flash/ (the build's demo/flash)")
    parser.add_argument("--ruffle-dir", metavar="DIR",
                        help="serve the Flash player's files in DIR under /ruffle/ "
                             "(the build's share/quorvane/ruffle)")
    parser.add_argument("--no-flash-start-page", action="store_true",
                        help="serve the server list without its Flash panel")
    parser.add_argument("--game-page", default="", metavar="URL",
                        help="where the server list's first server enters, absolute or on "
                             "the site (default: the demo's game, /game.html)")
    parser.add_argument("--game-socket-port", type=int, default=8733, metavar="PORT",
                        help="the game server's TCP port (default 8733; 0 for none); when "
                             "it is taken the site runs without it")
    parser.add_argument("--policy-port", type=int, default=0, metavar="PORT",
                        help="serve the master socket policy on PORT (843 as the players "
                             "asked); off by default")
    parser.add_argument("--echo-port", type=int, default=0, metavar="PORT",
                        help="a TCP port that sends back what it is sent (off by default)")
    args = parser.parse_args()
    Handler.log_times = args.log_times
    Handler.poll_ms = args.poll_ms
    if args.flash_dir is not None:
        Handler.flash_dir = os.path.abspath(args.flash_dir)
        # Stdout is the request log; a missing folder only makes /flash/ answer 404.
        if not os.path.isdir(Handler.flash_dir):
            sys.stderr.write("no Flash content in %s: /flash/ answers 404\n" % Handler.flash_dir)
    if args.ruffle_dir is not None:
        Handler.ruffle_dir = os.path.abspath(args.ruffle_dir)
        if not os.path.isfile(os.path.join(Handler.ruffle_dir, "ruffle.js")):
            sys.stderr.write("no Flash player in %s: /ruffle/ answers 404\n" % Handler.ruffle_dir)
    Handler.start_page_flash = not args.no_flash_start_page
    Handler.game_page = args.game_page
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
    handler = functools.partial(Handler, directory=root)

    # Stopped as by Ctrl+C, so the sockets' threads end before the process does.
    def interrupt(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupt)
    sockets = []

    def open_socket(port, handler_class, what):
        try:
            server = SocketServer((args.host, port), handler_class, args.log_times)
        except OSError as e:
            sys.stderr.write("no %s on port %d: %s\n" % (what, port, e.strerror))
            return None
        sockets.append(server)
        log_line("%s on %s:%d" % (what, args.host, server.port))
        return server

    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer((args.host, args.port), handler) as server:
        try:
            if args.game_socket_port:
                game = open_socket(args.game_socket_port, GameHandler, "game server")
                Handler.game_socket_port = game.port if game else 0
            if args.echo_port:
                open_socket(args.echo_port, EchoHandler, "echo server")
            if args.policy_port:
                master = open_socket(args.policy_port, PolicyHandler, "policy server")
                if master:
                    master.policy_ports = [s.port for s in sockets if s is not master]
            for s in sockets:
                s.start()
            log_line("serving %s on http://%s:%d/" % (root, args.host, args.port))
            server.serve_forever()
        except KeyboardInterrupt:
            pass
        finally:
            # Each notices it is asked to stop within its poll interval; they wait together.
            stopping = [threading.Thread(target=s.stop if s.thread else s.server_close)
                        for s in sockets]
            for t in stopping:
                t.start()
            for t in stopping:
                t.join()


if __name__ == "__main__":
    main()

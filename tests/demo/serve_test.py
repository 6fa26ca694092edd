#!/usr/bin/env python3
"""The demo site's sockets: the game server, its policy answers, the echo port
and how the game pages learn the game server's port, on a real serve.py
process talking over loopback."""
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import unittest
import urllib.request

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "serve.py")
POLICY_REQUEST = b"<policy-file-request/>\0"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Site:
    """serve.py with the lines of its log as they come."""

    def __init__(self, *options):
        self.port = free_port()
        self.lines = []
        self.changed = threading.Condition()
        self.process = subprocess.Popen(
            [sys.executable, SERVE, "--port", str(self.port)] + [str(o) for o in options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        if not self.wait_for(r"^serving "):
            self.stop()
            raise AssertionError("the site did not start: %s" % self.process.stderr.read())

    def _read(self):
        for raw in self.process.stdout:
            with self.changed:
                self.lines.append(raw.decode("utf-8").rstrip("\n"))
                self.changed.notify_all()

    def wait_for(self, pattern, timeout=10):
        regex = re.compile(pattern)
        with self.changed:
            return self.changed.wait_for(
                lambda: any(regex.search(line) for line in self.lines), timeout)

    def page(self, path):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, path)) as r:
            return r.read().decode("utf-8")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(10)
        self.errors = self.process.stderr.read().decode("utf-8")
        self.process.stdout.close()
        self.process.stderr.close()


def exchange(port, pieces, timeout=5):
    """Sends `pieces` one send each (closing our side after), returns all the answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        # Each piece its own segment, so the server may well see the cuts.
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for piece in pieces:
            s.sendall(piece)
        s.shutdown(socket.SHUT_WR)
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return answer
            answer += chunk


class GameServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.game_port, cls.echo_port, cls.policy_port = free_port(), free_port(), free_port()
        cls.site = Site("--game-socket-port", cls.game_port, "--echo-port", cls.echo_port,
                        "--policy-port", cls.policy_port)

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()

    def test_conversations(self):
        hello = "HELLO 勇士\n".encode()
        cases = [
            ("greeting and a chat line", [hello, "SAY 大家好\n".encode()],
             "WELCOME 勇士\nCHAT 勇士: 大家好\n", ["SOCKET hello 勇士", "SOCKET say 勇士 大家好"]),
            ("lines ending in CR LF", [b"HELLO crlf\r\n", b"SAY hi\r\n"],
             "WELCOME crlf\nCHAT crlf: hi\n", ["SOCKET say crlf hi"]),
            # A character cut in two between sends still arrives whole.
            ("a line cut inside a character", [hello[:8], hello[8:], "SAY 攻".encode()[:5],
                                               "SAY 攻城\n".encode()[5:]],
             "WELCOME 勇士\nCHAT 勇士: 攻城\n", ["SOCKET say 勇士 攻城"]),
            ("chat before greeting", [b"SAY early\n"], "ERROR say hello first\n",
             ["SOCKET bad SAY early"]),
            ("unknown command", [b"HELLO u\nDANCE\n"], "WELCOME u\nERROR unknown command\n",
             ["SOCKET bad DANCE"]),
            ("a greeting without a name", [b"HELLO \n"], "ERROR unknown command\n", []),
            ("goodbye ends the connection", [b"HELLO b\nBYE\nSAY after\n"], "WELCOME b\n",
             ["SOCKET bye b"]),
        ]
        for name, pieces, answer, logged in cases:
            with self.subTest(name):
                self.assertEqual(exchange(self.game_port, pieces).decode(), answer)
                for line in logged:
                    self.assertTrue(self.site.wait_for("^" + re.escape(line) + "$"),
                                    "%r not logged" % line)

    def test_a_line_without_end_is_cut_off(self):
        answer = exchange(self.game_port, [b"HELLO " + b"x" * 5000])
        self.assertEqual(answer, b"ERROR line too long\n")

    def test_policy_answers(self):
        game = ('<allow-access-from domain="*" to-ports="%d"/>' % self.game_port).encode()
        master = ('<allow-access-from domain="*" to-ports="%d,%d"/>'
                  % (self.game_port, self.echo_port)).encode()
        cases = [
            ("game port", self.game_port, [POLICY_REQUEST], game),
            ("game port, request in pieces", self.game_port,
             [POLICY_REQUEST[:5], POLICY_REQUEST[5:17], POLICY_REQUEST[17:]], game),
            ("master policy port", self.policy_port, [POLICY_REQUEST], master),
        ]
        for name, port, pieces, allowed in cases:
            with self.subTest(name):
                answer = exchange(port, pieces)
                self.assertTrue(answer.startswith(b'<?xml version="1.0"?>'), answer)
                self.assertIn(b"<cross-domain-policy>", answer)
                self.assertIn(allowed, answer)
                # Players read the policy up to its zero byte.
                self.assertEqual(answer.count(b"\0"), 1)
                self.assertTrue(answer.endswith(b"</cross-domain-policy>\n\0"))
        self.assertTrue(self.site.wait_for(r"^SOCKET policy %d$" % self.policy_port))

    def test_echo_sends_back_every_byte(self):
        payload = bytes((i * 31 + 7) & 0xFF for i in range(300000))
        with socket.create_connection(("127.0.0.1", self.echo_port), timeout=5) as s:
            threading.Thread(target=lambda: (s.sendall(payload), s.shutdown(socket.SHUT_WR)),
                             daemon=True).start()
            back = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                back += chunk
        self.assertEqual(back, payload)
        self.assertTrue(self.site.wait_for(r"^SOCKET echo 300000$"))

    def test_game_pages_are_told_the_port(self):
        for page in ("/game.html?server=1", "/playgame_4.html"):
            with self.subTest(page):
                self.assertIn('<meta name="quorvane-game-socket" content="%d">' % self.game_port,
                              self.site.page(page))


class SiteLifeTest(unittest.TestCase):
    def test_without_a_game_server_the_pages_say_none(self):
        site = Site("--game-socket-port", 0)
        try:
            self.assertIn('<meta name="quorvane-game-socket" content="">',
                          site.page("/game.html"))
            self.assertFalse(any(line.startswith("game server") for line in site.lines))
        finally:
            site.stop()

    def test_a_taken_game_port_leaves_the_site_running_without_it(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            site = Site("--game-socket-port", taken.getsockname()[1])
            try:
                self.assertIn('<meta name="quorvane-game-socket" content="">',
                              site.page("/game.html"))
            finally:
                site.stop()
            self.assertIn("no game server on port %d" % taken.getsockname()[1], site.errors)

    def test_stopping_ends_open_connections(self):
        port = free_port()
        site = Site("--game-socket-port", port, "--echo-port", free_port())
        try:
            idle = socket.create_connection(("127.0.0.1", port), timeout=5)
            idle.sendall(b"HELLO idle\n")
            self.assertEqual(idle.recv(100), b"WELCOME idle\n")
            site.process.send_signal(signal.SIGTERM)
            self.assertEqual(site.process.wait(10), 0)
            self.assertEqual(idle.recv(100), b"", "the player's connection stayed open")
            idle.close()
            self.assertTrue(site.wait_for(r"^SOCKET bye idle$"))
        finally:
            site.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)

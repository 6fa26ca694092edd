#!/usr/bin/env python3
"""Flash sockets through the client's bridge beside Ruffle's documented setup,
websockify in front of the same servers.

Each run starts the demo site (with its echo server and master policy), the
client, and websockify (one for the launcher's command server, one for the
echo server), then times:
  content  the demo's benchmark content in a page: `check` round trips to the
           launcher's command server and 1 MB messages to the echo server,
           through the bridge (the page in the launcher) and through
           websockify (the same page in a bare engine window);
  socket   the same from a program, without the player: a WebSocket client
           through the bridge (with the page's address) and through
           websockify, and a plain TCP client.
The launcher's command server runs for the client's first minute, so the
round trips come first. Medians of each run, then the median over runs.
"""
import argparse
import base64
import os
import re
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from urllib.parse import quote, unquote, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup_bench import Site  # noqa: E402  the demo site with its request log

LAUNCHER_PORT = 3581
ECHO_PORT = 8734
CHECK_ROUNDS = 200
ECHO_SIZE = 1 << 20
ECHO_ROUNDS = 20


def check_bytes():
    return "check".encode("utf-16-le")


class WebSocket:
    """A minimal client: binary frames, masked, no extensions."""

    def __init__(self, url, origin):
        parts = urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=20)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\nOrigin: %s\r\n\r\n"
                           % (parts.path or "/", parts.netloc, key, origin)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            more = self.sock.recv(4096)
            if not more:
                raise RuntimeError("closed during the handshake: %r" % head)
            head += more
        if not head.startswith(b"HTTP/1.1 101"):
            raise RuntimeError("refused: %r" % head.split(b"\r\n")[0])
        self.pending = head.split(b"\r\n\r\n", 1)[1]

    def send(self, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x82, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x82, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x82, 0x80 | 127, n)
        words = (n + 3) // 4
        padded = payload + b"\0" * (words * 4 - n)
        body = (int.from_bytes(padded, "big") ^ int.from_bytes(mask * words, "big"))
        self.sock.sendall(head + mask + body.to_bytes(words * 4, "big")[:n])

    def _read(self, n):
        while len(self.pending) < n:
            more = self.sock.recv(1 << 20)
            if not more:
                raise RuntimeError("closed")
            self.pending += more
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def receive(self):
        """The payload of the next data frame."""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            if b0 & 0x0F in (1, 2, 0):
                return payload
            if b0 & 0x0F == 8:
                raise RuntimeError("closed by the other side")

    def close(self):
        self.sock.close()


def round_trips(send, receive, rounds):
    samples = []
    for _ in range(rounds):
        start = time.perf_counter()
        send(check_bytes())
        receive()
        samples.append(1000 * (time.perf_counter() - start))
    return statistics.median(samples)


def throughput(send, receive, rounds, size):
    payload = os.urandom(size)
    start = time.perf_counter()
    for _ in range(rounds):
        send(payload)
        got = 0
        while got < size:
            got += len(receive())
    return rounds * size / 1e6 / (time.perf_counter() - start)


def plain(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def websockify(listen, target):
    process = subprocess.Popen(["websockify", "127.0.0.1:%d" % listen, "127.0.0.1:%d" % target],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", listen), timeout=1).close()
            return process
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("websockify did not start")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop(process):
    if process and process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def content(site, mode, port, extra, start_page, timeout=60):
    """Loads the benchmark page (start_page(url) shows it) and waits for its result."""
    mark = site.mark()
    query = "mode=%s&host=127.0.0.1&port=%d" % (mode, port)
    query += "&rounds=%d" % (CHECK_ROUNDS if mode == "check" else ECHO_ROUNDS)
    if mode == "echo":
        query += "&size=%d" % ECHO_SIZE
    start_page("http://127.0.0.1:%d/tests/socket-bench.html?%s%s" % (site_port, query, extra))
    try:
        _, found = site.wait_for(r"GET /log/bench\?mode=%s&\S*" % mode, mark, timeout)
    except TimeoutError:
        print("\n".join(line for line in site.since(mark) if "bench" in line), file=sys.stderr)
        raise
    line = found.group(0)
    key = "median_ms" if mode == "check" else "mbps"
    misread = re.search(r"misread=(\d+)", line)
    if misread and misread.group(1) != "0":
        print("  %s of %d check replies were not count:… (%s)"
              % (misread.group(1), CHECK_ROUNDS, "websockify" if "proxy=" in extra else "bridge"),
              flush=True)
    return float(re.search(key + r"=([0-9.]+)", line).group(1)), mark


def jump(url):
    """The launcher's browser goes to `url`, as a jumpto of Flash content says."""
    with plain(LAUNCHER_PORT) as sock:
        sock.sendall(("jumpto#" + "x" * 18 + url).encode("utf-16-le"))


def one_run(args, site):
    home = tempfile.mkdtemp(prefix="quorvane-socket-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
               XDG_CACHE_HOME=home + "/.cache", XDG_DATA_HOME=home + "/.local/share")
    started = site.mark()
    client = subprocess.Popen([args.client], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    bare = None
    proxies = []
    result = {}
    try:
        site.wait_for(r"GET /serverlist\.html", started, 30)
        for _ in range(200):
            try:
                plain(LAUNCHER_PORT).close()
                break
            except OSError:
                time.sleep(0.05)
        ws_check, ws_echo = free_port(), free_port()
        proxies = [websockify(ws_check, LAUNCHER_PORT), websockify(ws_echo, ECHO_PORT)]

        origin = "http://127.0.0.1:%d" % site_port
        websockify_check = "&proxy=" + quote("ws://127.0.0.1:%d/" % ws_check, safe="")
        websockify_echo = "&proxy=" + quote("ws://127.0.0.1:%d/" % ws_echo, safe="")

        # Through the bridge, as the launcher's page gives it to its content;
        # the launcher's server runs for the first minute only, so the
        # launcher's page comes first.
        ms, mark = content(site, "check", LAUNCHER_PORT, "", jump)
        result["content check, bridge (ms)"] = ms
        _, found = site.wait_for(r"GET /log/bench-proxy\?url=(\S+) ", mark, 5)
        ws = WebSocket(unquote(found.group(1)), origin)
        result["socket check, bridge (ms)"] = round_trips(ws.send, ws.receive, 500)
        ws.close()
        ws = WebSocket("ws://127.0.0.1:%d/" % ws_check, origin)
        result["socket check, websockify (ms)"] = round_trips(ws.send, ws.receive, 500)
        ws.close()
        sock = plain(LAUNCHER_PORT)
        result["socket check, plain TCP (ms)"] = round_trips(sock.sendall,
                                                             lambda: sock.recv(4096), 500)
        sock.close()
        # The same content through websockify, in a bare engine window.
        bare = subprocess.Popen(
            [args.bare, "--url", "about:blank", "--size", "800x600",
             "--flash-base", "http://127.0.0.1:%d/ruffle/" % site_port],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)

        def bare_page(url):
            bare.stdin.write(("open %s 800x600\n" % url).encode())
            bare.stdin.flush()
        result["content check, websockify (ms)"], _ = content(
            site, "check", LAUNCHER_PORT, websockify_check, bare_page)
        mbps, mark = content(site, "echo", ECHO_PORT, "", jump)
        result["content 1 MB echo, bridge (MB/s)"] = mbps
        _, found = site.wait_for(r"GET /log/bench-proxy\?url=(\S+) ", mark, 5)
        ws = WebSocket(unquote(found.group(1)), origin)
        result["socket 1 MB echo, bridge (MB/s)"] = throughput(ws.send, ws.receive, 50, ECHO_SIZE)
        ws.close()
        ws = WebSocket("ws://127.0.0.1:%d/" % ws_echo, origin)
        result["socket 1 MB echo, websockify (MB/s)"] = throughput(ws.send, ws.receive, 50,
                                                                   ECHO_SIZE)
        ws.close()

        result["content 1 MB echo, websockify (MB/s)"], _ = content(
            site, "echo", ECHO_PORT, websockify_echo, bare_page)
        return result
    finally:
        for p in proxies + [bare, client]:
            stop(p)
        shutil.rmtree(home, ignore_errors=True)


def main():
    global site_port
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--client", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    parser.add_argument("--port", type=int, default=8731)
    parser.add_argument("--flash-dir", required=True)
    parser.add_argument("--ruffle-dir", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    site_port = args.port
    site = Site(os.path.abspath(args.root), args.port, args.flash_dir, args.ruffle_dir,
                more=["--echo-port", str(ECHO_PORT), "--policy-port", "843"])
    runs = []
    try:
        for n in range(args.runs):
            result = one_run(args, site)
            runs.append(result)
            print("run %d: %s" % (n + 1, ", ".join("%s %.3g" % kv for kv in result.items())),
                  flush=True)
    finally:
        site.close()
    print("\nmedians of %d runs" % len(runs))
    for key in runs[0]:
        print("%-42s %10.3f" % (key, statistics.median(r[key] for r in runs)))
    med = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
    print("\nbridge / websockify, check round trip (content):  %.2f  (target ≤ 1.0)"
          % (med["content check, bridge (ms)"] / med["content check, websockify (ms)"]))
    print("bridge / websockify, check round trip (socket):   %.2f  (target ≤ 1.0)"
          % (med["socket check, bridge (ms)"] / med["socket check, websockify (ms)"]))
    print("bridge − plain TCP, check round trip (socket):    %.3f ms  (target ≤ 1 ms)"
          % (med["socket check, bridge (ms)"] - med["socket check, plain TCP (ms)"]))
    print("bridge / websockify, 1 MB echo (content):         %.2f  (target ≥ 1.0)"
          % (med["content 1 MB echo, bridge (MB/s)"] / med["content 1 MB echo, websockify (MB/s)"]))
    print("bridge / websockify, 1 MB echo (socket):          %.2f  (target ≥ 1.0)"
          % (med["socket 1 MB echo, bridge (MB/s)"] / med["socket 1 MB echo, websockify (MB/s)"]))


if __name__ == "__main__":
    main()

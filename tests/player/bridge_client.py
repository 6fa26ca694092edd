#!/usr/bin/env python3
"""A program on the player's machine that tries the client's socket bridge.

    bridge_client.py URL ORIGIN [TARGET]

URL is a bridge address as the client gives it to a page
(ws://127.0.0.1:PORT/SECRET/HOST/PORT); HOST/PORT at its end may be
"@", which stands for a TCP server this script runs itself, as TARGET:
  none           no server: the address is used as it is
  no-policy      a server that answers a policy request with an echo
  other-port     a server whose policy allows another port only
  flood          a server whose policy allows it and which then sends as fast
                 as it can while this script never reads its WebSocket
Prints the status line of the bridge's answer to the opening handshake;
with "flood", then "sent N" once the server has been held for a while.
"""
import base64
import os
import socket
import sys
import threading
import time
from urllib.parse import urlsplit

POLICY = ('<cross-domain-policy><allow-access-from domain="*" to-ports="%s"/>'
          '</cross-domain-policy>\0')


def serve(kind):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    port = server.getsockname()[1]
    sent = [0]

    def answer(conn):
        with conn:
            first = conn.recv(64)
            if first.startswith(b"<policy-file-request/>"):
                if kind == "no-policy":
                    conn.sendall(first)
                else:
                    allowed = port + 1 if kind == "other-port" else port
                    conn.sendall((POLICY % allowed).encode())
                return
            if kind == "flood":
                conn.settimeout(2)
                chunk = b"x" * 65536
                try:
                    while True:
                        sent[0] += conn.send(chunk)
                except OSError:
                    pass

    def accept():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=answer, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return port, sent


def main():
    url, origin = sys.argv[1], sys.argv[2]
    kind = sys.argv[3] if len(sys.argv) > 3 else "none"
    sent = None
    if kind != "none":
        port, sent = serve(kind)
        url = url.replace("@", "127.0.0.1/%d" % port)
    parts = urlsplit(url)
    ws = socket.create_connection((parts.hostname, parts.port), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    head = ("GET %s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n" % (parts.path, parts.netloc, key))
    if origin:
        head += "Origin: %s\r\n" % origin
    ws.sendall((head + "\r\n").encode())
    reply = b""
    while b"\r\n" not in reply:
        more = ws.recv(4096)
        if not more:
            break
        reply += more
    print(reply.split(b"\r\n")[0].decode(errors="replace"), flush=True)
    if kind == "flood" and reply.startswith(b"HTTP/1.1 101"):
        ws.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        last, steady, deadline = -1, 0, time.time() + 30
        # Until the server has got nowhere for a second, or never stops.
        while steady < 10 and time.time() < deadline:
            time.sleep(0.1)
            steady = steady + 1 if sent[0] == last else 0
            last = sent[0]
        print("sent %d" % sent[0], flush=True)
        sys.stdin.readline()  # holds the socket, unread, until the test is done


if __name__ == "__main__":
    main()

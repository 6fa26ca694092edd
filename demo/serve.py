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
"""
import argparse
import functools
import http.server
import io
import os
import posixpath
import re
import sys
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    log_times = False
    poll_ms = 1000
    flash_dir = None
    ruffle_dir = None
    start_page_flash = True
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
        stamp = "%.4f " % self.arrived if self.log_times else ""
        sys.stdout.write("%s%s %s %s\n" % (stamp, self.command, self.path, code))
        sys.stdout.flush()

    def translate_path(self, path):
        bare = path.split("?", 1)[0].split("#", 1)[0]
        for prefix, folder in (("/flash/", self.flash_dir), ("/ruffle/", self.ruffle_dir)):
            if folder is not None and bare.startswith(prefix):
                # Resolved against "/" first, so no ".." climbs out of the folder.
                rest = posixpath.normpath("/" + urllib.parse.unquote(bare[len(prefix):]))
                return os.path.join(folder, *[p for p in rest.split("/") if p])
        return super().translate_path(path)

    def send_head(self):
        if not self.start_page_flash and self.path.split("?", 1)[0] == "/serverlist.html":
            with open(self.translate_path(self.path), "rb") as f:
                page = f.read()
            return self.send_bytes(re.sub(rb"[ \t]*<!-- flash:.*?<!-- /flash -->\n", b"", page,
                                          flags=re.S), "text/html; charset=utf-8")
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
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
    handler = functools.partial(Handler, directory=root)
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    with http.server.ThreadingHTTPServer((args.host, args.port), handler) as server:
        sys.stdout.write("serving %s on http://%s:%d/\n" % (root, args.host, args.port))
        sys.stdout.flush()
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves the browser build on a loopback port: static files, .wasm as application/wasm, nothing cached.
usage: serve.py DIR [PORT] [--query QUERY] [--port-file FILE]   (PORT 0 or none: a free one)"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("port", nargs="?", type=int, default=0)
    ap.add_argument("--query", default="", help="appended to the printed address (?server=...)")
    ap.add_argument("--port-file", help="write the port here once listening")
    a = ap.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), functools.partial(Handler, directory=a.dir))
    port = server.server_address[1]
    if a.port_file:
        with open(a.port_file, "w") as f:
            f.write("%d\n" % port)
    print("brontel web: http://127.0.0.1:%d/index.html%s" % (port, a.query), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())

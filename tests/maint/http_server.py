#!/usr/bin/env python3
"""Test HTTP server on 127.0.0.1: serves ROOT and a few misbehaving paths.

usage: http_server.py PORT_FILE ROOT   (binds a free port and writes it to PORT_FILE)
"""
import http.server
import os
import socketserver
import sys
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(url.query)
        if url.path == "/redirect":
            # /redirect?to=URL
            self.send_response(302)
            self.send_header("Location", q["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path.startswith("/hops/"):
            # /hops/N/NAME: N redirects, then ROOT/NAME
            n, name = url.path[len("/hops/"):].split("/", 1)
            target = "/hops/%d/%s" % (int(n) - 1, name) if int(n) > 1 else "/" + name
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/big":
            # /big?size=N[&nolength=1]: N bytes, with or without Content-Length
            size = int(q["size"][0])
            self.send_response(200)
            if "nolength" not in q:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"\0" * 65536
            try:
                while size > 0:
                    n = min(size, len(chunk))
                    self.wfile.write(chunk[:n])
                    size -= n
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif url.path == "/endless":
            self.send_response(200)
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 4096)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif url.path.startswith("/stall"):
            # /stall...: takes the request and answers nothing until the client hangs up
            try:
                while self.connection.recv(1024):
                    pass
            except OSError:
                pass
            self.close_connection = True
        elif url.path == "/trickle":
            # one byte every 100 ms, for ever
            self.send_response(200)
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.1)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        else:
            super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file, root = sys.argv[1], sys.argv[2]
    os.chdir(root)
    server = Server(("127.0.0.1", 0), Handler)
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

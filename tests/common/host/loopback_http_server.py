#!/usr/bin/env python3
"""A small HTTP/1.1 file server on 127.0.0.1 for the host-side test scripts.

loopback_http_server.py ROOT PORT_FILE LOG_FILE [--creep STEP]
Serves the files under ROOT with byte ranges, answers 404 for anything else,
accepts absolute addresses in the request line (as sent to a proxy), appends
every request line to LOG_FILE and writes its ephemeral port to PORT_FILE.

With --creep STEP it is a server that creeps forward: it ignores Range and
answers every request for a file with 200 and the file's full length, but
sends only STEP bytes more of its start than for the file's request before
(STEP bytes the first time), then closes the connection.
"""
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

root, port_file, log_file = sys.argv[1:4]
creep_step = int(sys.argv[5]) if sys.argv[4:5] == ["--creep"] else 0
log_lock = threading.Lock()
# The requests for each file so far (--creep).
served_count = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_file, "a", encoding="utf-8", errors="replace") as log:
            log.write(self.requestline + "\n")
        path = unquote(urlsplit(self.path).path)
        local = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not local.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(local):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        data = open(local, "rb").read()
        if creep_step:
            with log_lock:
                served_count[local] = served_count.get(local, 0) + 1
                sent = creep_step * served_count[local]
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data[:sent])
            return
        first, last, status = 0, len(data) - 1, 200
        ranges = self.headers.get("Range", "")
        if ranges.startswith("bytes=") and data:
            start, _, end = ranges[6:].partition("-")
            first = int(start or 0)
            last = min(int(end), len(data) - 1) if end else len(data) - 1
            status = 206
        body = data[first:last + 1]
        self.send_response(status)
        if status == 206:
            self.send_header("Content-Range", f"bytes {first}-{last}/{len(data)}")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()

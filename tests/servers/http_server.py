#!/usr/bin/env python3
"""A small web server for the download tests, on 127.0.0.1 only.

Serves the files of --root and a few special paths:
  /redirect?to=URL      302 to URL
  /redirect-loop        302 to itself
  /set-cookie           sets a cookie, then 302 to /need-cookie
  /need-cookie          200 with a small feed when the cookie came back, else 403
  /status/NNN           answers with status NNN
  /stall                headers and a few bytes, then silence
  /slow                 a never-ending body, a few bytes every 0.2 seconds, so
                        the transfer never stalls and never ends
  /truncated            promises more bytes than it sends, then closes
  /ftp-redirect         302 to an ftp:// address
  /headers              the request's headers as the body
  /gzip                 a gzip body declared as Content-Encoding: gzip
  /unsized/NAME         the file NAME of --root without Content-Length; the
                        body ends when the server closes the connection

The chosen port is written to --port-file (written whole, then renamed).
"""

import argparse
import gzip
import http.server
import os
import ssl
import time
import urllib.parse

COOKIE = "tarnwell_session=granted"
COOKIE_FEED = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
               b'<yml_catalog><shop><offers><offer id="1">cookie</offer></offers></shop>'
               b'</yml_catalog>\n')


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_body(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location, extra=()):
        self.send_body(302, b"moved\n", extra=[("Location", location), *extra])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path == "/redirect":
            to = urllib.parse.parse_qs(url.query).get("to", ["/"])[0]
            self.redirect(to)
        elif path == "/redirect-loop":
            self.redirect("/redirect-loop")
        elif path == "/set-cookie":
            self.redirect("/need-cookie", [("Set-Cookie", COOKIE + "; Path=/")])
        elif path == "/need-cookie":
            if COOKIE in self.headers.get("Cookie", ""):
                self.send_body(200, COOKIE_FEED, "application/xml")
            else:
                self.send_body(403, b"no cookie\n")
        elif path.startswith("/status/"):
            self.send_body(int(path[len("/status/"):]), b"status body\n")
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"<yml")
            self.wfile.flush()
            time.sleep(600)
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.end_headers()
            try:
                self.wfile.write(b"<yml_catalog>")
                for _ in range(3000):
                    self.wfile.write(b"<!-- -->")
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"<yml_catalog><offer")
            self.close_connection = True
        elif path.startswith("/unsized/"):
            name = path[len("/unsized/"):]
            with open(os.path.join(self.directory, name), "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/ftp-redirect":
            self.redirect("ftp://127.0.0.1:1/feed.xml")
        elif path == "/headers":
            self.send_body(200, str(self.headers).encode("utf-8"))
        elif path == "/gzip":
            self.send_body(200, gzip.compress(b"<yml_catalog/>\n", mtime=0), "application/xml",
                           [("Content-Encoding", "gzip")])
        else:
            super().do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    def handler(*a, **kw):
        return Handler(*a, directory=args.root, **kw)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    temp = args.port_file + ".tmp"
    with open(temp, "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(temp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

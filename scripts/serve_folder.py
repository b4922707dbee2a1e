"""Serves a folder over HTTP on 127.0.0.1 at a free port, written to a file."""
import functools
import http.server
import sys

folder, portfile = sys.argv[1], sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
handler.log_message = lambda *args: None
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    with open(portfile, "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()

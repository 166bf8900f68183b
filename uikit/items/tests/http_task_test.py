"""The HTTP tasks against a loopback server: starts the server on 127.0.0.1, then the test
program uikit_http_task_tests.exe under Wine with the server's port in ZYN_HTTP_PORT (and no
proxy variables, which WinINet's preconfigured settings would read).

Pages:
  /status/404          a 404 answer with a short body
  /bytes/N             N bytes of the pattern, with Content-Length and Last-Modified
  /nolength/N          N bytes of the pattern without Content-Length, ended by closing
  /short/N/M           Content-Length N, then M bytes and the connection closed
  /echo                the request's User-Agent and X-Zyn-Probe headers as text
  /trickle             16384 bytes: 8192, a pause of 2200 ms, 8192
  /hang                Content-Length 20000, 100 bytes, then nothing until the test ends
"""
import http.server
import os
import subprocess
import sys
import threading
import time

LAST_MODIFIED = "Wed, 21 Oct 2015 07:28:00 GMT"
HANG_LIMIT_S = 30  # a hanging answer ends by itself at the latest then
RELEASE = threading.Event()


def pattern(count):
    """The body bytes, as the test program computes them: byte i is (i * 7 + 3) mod 256."""
    return bytes((i * 7 + 3) % 256 for i in range(count))


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body_length=None, extra=()):
        self.send_response(status)
        if body_length is not None:
            self.send_header("Content-Length", str(body_length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def send_pieces(self, body, piece=1000):
        for start in range(0, len(body), piece):
            self.wfile.write(body[start:start + piece])
            self.wfile.flush()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        page, numbers = parts[0], [int(p) for p in parts[1:] if p.isdigit()]
        if page == "status":
            body = b"not found"
            self.answer(numbers[0], len(body))
            self.wfile.write(body)
        elif page == "bytes":
            self.answer(200, numbers[0], [("Last-Modified", LAST_MODIFIED)])
            self.send_pieces(pattern(numbers[0]))
        elif page == "nolength":
            self.answer(200)
            self.send_pieces(pattern(numbers[0]))
        elif page == "short":
            self.answer(200, numbers[0])
            self.send_pieces(pattern(numbers[1]))
        elif page == "echo":
            agent = self.headers.get("User-Agent", "-")
            probe = self.headers.get("X-Zyn-Probe", "-")
            body = f"User-Agent: {agent}\nX-Zyn-Probe: {probe}\n".encode()
            self.answer(200, len(body))
            self.wfile.write(body)
        elif page == "trickle":
            body = pattern(16384)
            self.answer(200, len(body))
            self.wfile.write(body[:8192])
            self.wfile.flush()
            time.sleep(2.2)
            self.wfile.write(body[8192:])
        elif page == "hang":
            self.answer(200, 20000)
            self.wfile.write(pattern(100))
            self.wfile.flush()
            RELEASE.wait(HANG_LIMIT_S)
        else:
            self.answer(400, 0)


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "no_proxy")}
    env["ZYN_HTTP_PORT"] = str(server.server_address[1])
    try:
        result = subprocess.run(wine_run + [os.path.join(build, "bin", "uikit_http_task_tests.exe")],
                                env=env, timeout=240)
    finally:
        RELEASE.set()
        server.shutdown()
        server.server_close()
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()

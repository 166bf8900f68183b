"""The statistics pings against a loopback HTTP recorder: starts the recorder on 127.0.0.1, then
app_pages_ping_tests.exe under Wine with the recorder's port in ZYN_HTTP_PORT (and no proxy
variables, which WinINet's preconfigured settings would read).

The recorder keeps every request line's target byte for byte, with the time it came in, and
answers each with a short body of known length. Its own pages, not recorded:
  /__log          the recorded requests, one "MILLISECONDS TARGET" line each, oldest first
  /__fail/crash   from now on crash.htm answers 500
  /__ok/crash     from now on crash.htm answers 200
"""
import http.server
import os
import subprocess
import sys
import threading
import time

START = time.monotonic()
LOCK = threading.Lock()
RECORDED = []
STATE = {"crash_fails": False}


class Recorder(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        target = self.path
        if target == "/__log":
            with LOCK:
                body = "".join(f"{ms} {path}\n" for ms, path in RECORDED).encode("latin-1")
            return self.reply(200, body)
        if target.startswith("/__fail/crash") or target.startswith("/__ok/crash"):
            STATE["crash_fails"] = target.startswith("/__fail")
            return self.reply(200, b"ok")
        with LOCK:
            RECORDED.append((int((time.monotonic() - START) * 1000), target))
        if target.startswith("/crash.htm?") and STATE["crash_fails"]:
            return self.reply(500, b"failed")
        self.reply(200, b"recorded")


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = {k: v for k, v in os.environ.items() if k.lower() not in ("http_proxy", "https_proxy", "no_proxy")}
    env["ZYN_HTTP_PORT"] = str(server.server_address[1])
    try:
        result = subprocess.run(wine_run + [os.path.join(build, "bin", "app_pages_ping_tests.exe")],
                                env=env, timeout=240)
    finally:
        server.shutdown()
        server.server_close()
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()

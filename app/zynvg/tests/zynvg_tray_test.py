"""The tray icon after the shell restarted and the exit path of systems before NT 6, with the
main window of Zynvg.exe in zynvg_tray_host.exe, which prints every notification-area record and
the service failure actions the window sets (both still reach the system).

- "TaskbarCreated": the icon is deleted and, about 2 s later, added again under a new id with
  the same tip.
- The exit from the tray menu, with the real service installed from the staged folder: with the
  host's Windows version at win7 the service is left running and its failure actions alone; at
  winxp (the host's own AppDefaults key, removed at the end) the failure actions become "take
  no action" and the "SQ" 0 of the quit channels ends the service's process."""
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

import zynvg_window_test as zw

HOST = "zynvg_tray_host.exe"
APP_DEFAULTS = r"HKCU\Software\Wine\AppDefaults" + "\\" + HOST
WM_RBUTTONUP = 0x205
SC_ACTION_NONE = 0
RETRY_MS = 2000


class Host:
    """The host running, its lines read as they come."""

    def __init__(self, program, folder):
        self.pointer = zw.park_pointer(1020, 760)
        self.process = subprocess.Popen(zw.WINE_RUN + [program], cwd=folder, stdout=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", "replace").strip())

    def expect(self, test, what, seconds=20):
        """The first new line for which test(words) holds; the test fails after the time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                continue
            self.seen.append(line)
            if test(line.split(" ", 4)):
                return line.split(" ", 4), time.monotonic()
        sys.exit(f"no {what} from the host; it printed {self.seen}")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.pointer.kill()
        self.pointer.wait()


def notify(kind, result=None):
    return lambda w: w[0] == "notify" and w[1] == kind and (result is None or w[3] == result)


def taskbar_created(program, folder):
    host = Host(program, folder)
    try:
        added, _ = host.expect(notify("ADD", "1"), "icon added")
        zw.drive("wait-shown", zw.WAIT_MS)
        zw.drive("taskbar")
        deleted, at = host.expect(notify("DELETE"), "icon deleted after TaskbarCreated")
        if deleted[2] != added[2]:
            sys.exit(f"the icon deleted is not the one added: {deleted} after {added}")
        again, back = host.expect(notify("ADD", "1"), "icon added again", seconds=10)
        if again[2] == added[2] or again[4:] != added[4:]:
            sys.exit(f"the icon came back as {again}, first {added}")
        if not RETRY_MS / 1000 - 0.5 <= back - at <= RETRY_MS / 1000 + 2.5:
            sys.exit(f"the icon came back {back - at:.1f} s after TaskbarCreated")
        zw.drive("endsession", 1, "wait-gone", zw.WAIT_MS)
        host.expect(lambda w: w[:2] == ["exit", "0"], "exit 0")
    finally:
        host.close()


def driver(*steps):
    """The driver's lines and exit code, a timeout being an answer here."""
    run = subprocess.run(zw.WINE_RUN + [os.path.join(zw.BIN, "zynvg_driver.exe")] + [str(s) for s in steps],
                         capture_output=True, text=True, encoding="utf-8", timeout=120)
    return run.stdout.split(), run.returncode


def set_version(version):
    subprocess.run(zw.WINE_RUN + ["reg", "add", APP_DEFAULTS, "/v", "Version", "/d", version, "/f"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def exit_from_tray(host):
    """The tray menu's last item (exit), then OK in the question (protection is on)."""
    zw.drive("wait-shown", zw.WAIT_MS)
    zw.drive("tray", WM_RBUTTONUP)
    menu = zw.rect(zw.drive("wait-menu", zw.WAIT_MS)[0])
    zw.xdo("mousemove", menu[0] + 24, menu[3] - 12, "click", 1, "mousemove", 1020, 760)
    box = zw.rect(zw.drive("wait-dialog", zw.WAIT_MS)[0])
    zw.xdo("mousemove", box[0] + zw.MESSAGE_OK[0], box[1] + zw.MESSAGE_OK[1], "click", 1)
    zw.drive("wait-gone", zw.WAIT_MS)
    host.expect(lambda w: w[:2] == ["exit", "0"], "exit 0")


def exit_before_nt6(program, folder):
    install = subprocess.run(zw.WINE_RUN + [os.path.join(folder, "Zynrp.exe"), "/install"], cwd=folder,
                             timeout=120, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    if install.returncode != 0:
        sys.exit(f"Zynrp.exe /install ended with {install.returncode}")
    try:
        pid = int(zw.drive("service")[0].split()[1])
        if not pid:
            sys.exit("the service does not run after /install")
        for version in ("win7", "winxp"):
            set_version(version)
            host = Host(program, folder)
            try:
                exit_from_tray(host)
            finally:
                host.close()
            actions = [line.split()[1:] for line in host.seen if line.startswith("failure-actions")]
            lines, code = driver("wait-exit", pid, "15000" if version == "winxp" else "1000")
            if version == "win7":
                if actions or code == 0:
                    sys.exit(f"win7: the exit touched the service (actions {actions}, driver {lines})")
            else:
                want = [["86400"] + [f"{SC_ACTION_NONE}/60000"] * 3]
                if actions != want:
                    sys.exit(f"winxp: the failure actions set were {actions}, expected {want}")
                if code != 0:
                    sys.exit(f"winxp: the service's process did not end after the exit: {lines}")
    finally:
        zw.drive("remove-service")
        subprocess.run(zw.WINE_RUN + ["reg", "delete", APP_DEFAULTS, "/f"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def main():
    zw.ensure_session()
    folder = zw.stage("zynvg-tray-test")
    program = os.path.join(folder, HOST)
    shutil.copy2(os.path.join(zw.BIN, HOST), program)
    taskbar_created(program, folder)
    exit_before_nt6(program, folder)


if __name__ == "__main__":
    main()

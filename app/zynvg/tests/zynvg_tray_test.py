"""The tray icon after the shell restarted and the exit path of systems before NT 6, with the
main window of Zynvg.exe in zynvg_tray_host.exe, which prints every notification-area record and
the service failure actions the window sets (both still reach the system). The host is staged as
Zynvg.exe (the quit channels talk only to the program folder's Zynvg.exe), and everything runs in
a Wine prefix of the test's own, copied from the build's template, with a server of its own on
the session's display: the Windows version set for Zynvg.exe and the service installed stay there.

- "TaskbarCreated": the icon is deleted and, about 2 s later, added again under a new id with
  the same tip.
- The exit from the tray menu, with the real service installed from the staged folder: with the
  host's Windows version at win7 the service is left running and its failure actions alone; at
  winxp the failure actions become "take no action" and the "SQ" 0 of the quit channels ends the
  service's process."""
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

import zynvg_window_test as zw

HOST = "zynvg_tray_host.exe"
APP_DEFAULTS = r"HKCU\Software\Wine\AppDefaults\Zynvg.exe"
WM_RBUTTONUP = 0x205
SC_ACTION_NONE = 0
RETRY_MS = 2000


class Prefix:
    """A Wine prefix of the test's own under `root`, its server started on the session's display."""

    def __init__(self, root):
        script = os.path.join(os.environ["ZYN_SOURCE_DIR"], "scripts", "wine-session.sh")
        text = subprocess.run([script, zw.BUILD, "env"], check=True, capture_output=True, text=True).stdout
        self.env = dict(os.environ)
        for line in re.findall(r"^unset (.*)$", text, re.M):
            for name in line.split():
                self.env.pop(name, None)
        self.env.update(re.findall(r"^export (\w+)='([^']*)'$", text, re.M))
        with open(os.path.join(self.env["WINEPREFIX"], ".zyn-template")) as template:
            source = template.read().strip()
        self.path = os.path.join(root, "prefix")
        shutil.rmtree(self.path, ignore_errors=True)
        subprocess.run(["cp", "-a", source, self.path], check=True)
        self.env["WINEPREFIX"] = self.path
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        subprocess.run(["setsid", "wineserver", "-p"], check=True, **quiet)
        subprocess.run(["setsid", "wine", "wineboot"], check=True, **quiet)

    def run(self, *args, **kw):
        return subprocess.run(["wine"] + [str(a) for a in args], env=self.env, **kw)

    def popen(self, *args, **kw):
        return subprocess.Popen(["wine"] + [str(a) for a in args], env=self.env, **kw)

    def drive(self, *steps, fail=True):
        """zynvg_driver.exe's answer lines (its exit code too with fail=False)."""
        run = self.run(os.path.join(zw.BIN, "zynvg_driver.exe"), *steps, capture_output=True, text=True,
                       encoding="utf-8", timeout=120)
        lines = run.stdout.splitlines()
        if not fail:
            return lines, run.returncode
        if run.returncode != 0:
            sys.exit(f"driver {' '.join(map(str, steps))}: {run.stdout.strip()} (exit {run.returncode})")
        return lines

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.path, ignore_errors=True)


class Host:
    """The host running, its lines read as they come."""

    def __init__(self, prefix, program, folder):
        self.pointer = zw.park_pointer(1020, 760)
        self.process = prefix.popen(program, cwd=folder, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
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
        print("host: " + " | ".join(self.seen))
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.pointer.kill()
        self.pointer.wait()


def notify(kind, result=None):
    return lambda w: w[0] == "notify" and w[1] == kind and (result is None or w[3] == result)


def taskbar_created(prefix, program, folder):
    host = Host(prefix, program, folder)
    try:
        added, _ = host.expect(notify("ADD", "1"), "icon added")
        prefix.drive("wait-shown", zw.WAIT_MS)
        prefix.drive("taskbar")
        deleted, at = host.expect(notify("DELETE"), "icon deleted after TaskbarCreated")
        if deleted[2] != added[2]:
            sys.exit(f"the icon deleted is not the one added: {deleted} after {added}")
        again, back = host.expect(notify("ADD", "1"), "icon added again", seconds=10)
        if again[2] == added[2] or again[4:] != added[4:]:
            sys.exit(f"the icon came back as {again}, first {added}")
        if not RETRY_MS / 1000 - 0.5 <= back - at <= RETRY_MS / 1000 + 2.5:
            sys.exit(f"the icon came back {back - at:.1f} s after TaskbarCreated")
        prefix.drive("endsession", 1, "wait-gone", zw.WAIT_MS)
        host.expect(lambda w: w[:2] == ["exit", "0"], "exit 0")
    finally:
        host.close()


def exit_from_tray(prefix, host):
    """The tray menu's last item (exit), then OK in the question (protection is on)."""
    prefix.drive("wait-shown", zw.WAIT_MS)
    prefix.drive("tray", WM_RBUTTONUP)
    menu = zw.rect(prefix.drive("wait-menu", zw.WAIT_MS)[0])
    zw.xdo("mousemove", menu[0] + 24, menu[3] - 12, "click", 1, "mousemove", 1020, 760)
    box = zw.rect(prefix.drive("wait-dialog", zw.WAIT_MS)[0])
    zw.xdo("mousemove", box[0] + zw.MESSAGE_OK[0], box[1] + zw.MESSAGE_OK[1], "click", 1)
    prefix.drive("wait-gone", zw.WAIT_MS)
    host.expect(lambda w: w[:2] == ["exit", "0"], "exit 0")


def exit_before_nt6(prefix, program, folder):
    install = prefix.run(os.path.join(folder, "Zynrp.exe"), "/install", cwd=folder, timeout=120,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    if install.returncode != 0:
        sys.exit(f"Zynrp.exe /install ended with {install.returncode}")
    pid = int(prefix.drive("service")[0].split()[1])
    if not pid:
        sys.exit("the service does not run after /install")
    for version in ("win7", "winxp"):
        prefix.run("reg", "add", APP_DEFAULTS, "/v", "Version", "/d", version, "/f", check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        host = Host(prefix, program, folder)
        try:
            exit_from_tray(prefix, host)
        finally:
            host.close()
        actions = [line.split()[1:] for line in host.seen if line.startswith("failure-actions")]
        lines, code = prefix.drive("wait-exit", pid, "15000" if version == "winxp" else "1000", fail=False)
        if version == "win7":
            if actions or code == 0:
                sys.exit(f"win7: the exit touched the service (actions {actions}, driver {lines})")
        else:
            want = [["86400"] + [f"{SC_ACTION_NONE}/60000"] * 3]
            if actions != want:
                sys.exit(f"winxp: the failure actions set were {actions}, expected {want}")
            if code != 0:
                sys.exit(f"winxp: the service's process did not end after the exit: {lines}")


def main():
    zw.ensure_session()
    folder = zw.stage("zynvg-tray-test")
    program = os.path.join(folder, "Zynvg.exe")
    shutil.copy2(os.path.join(zw.BIN, HOST), program)
    prefix = Prefix(os.path.dirname(folder))
    try:
        taskbar_created(prefix, program, folder)
        exit_before_nt6(prefix, program, folder)
    finally:
        prefix.close()


if __name__ == "__main__":
    main()

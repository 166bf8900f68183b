"""Watch mode sees files that a native Linux process writes into the Wine prefix's drive C:.

The probe (a Windows program) starts the driver's scanner, creates a fresh folder on C: and prints
every file the driver reports; this script writes files into that folder and into a new subfolder
of it from the Linux side and waits for their reports."""
import os
import queue
import shlex
import subprocess
import sys
import threading

TIMEOUT = 20


def wine_prefix():
    run = shlex.split(os.environ["ZYN_WINE_RUN"])
    session = os.path.join(os.path.dirname(run[0]), "wine-session.sh")
    env = subprocess.run([session, run[1], "env"], check=True, capture_output=True, text=True).stdout
    for line in env.splitlines():
        if line.startswith("export WINEPREFIX="):
            return shlex.split(line[len("export WINEPREFIX="):])[0]
    raise RuntimeError("no WINEPREFIX in the session's environment")


def main():
    probe = sys.argv[1]
    command = shlex.split(os.environ["ZYN_WINE_RUN"]) + [probe]
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(l.decode("utf-8").rstrip("\r\n"))
                                     for l in process.stdout], daemon=True).start()

    def wait_for(predicate):
        while True:
            line = lines.get(timeout=TIMEOUT)
            if predicate(line):
                return line

    try:
        ready = wait_for(lambda l: l.startswith("ready "))
        folder = ready[len("ready "):]
        unix_folder = os.path.join(wine_prefix(), "drive_c", folder[3:].replace("\\", "/"))
        with open(os.path.join(unix_folder, "native.txt"), "w") as f:
            f.write("written natively")
        wait_for(lambda l: l.lower() == (folder + "\\native.txt").lower())
        os.makedirs(os.path.join(unix_folder, "made", "deeper"))
        with open(os.path.join(unix_folder, "made", "deeper", "inner.txt"), "w") as f:
            f.write("written natively, deeper")
        wait_for(lambda l: l.lower() == (folder + "\\made\\deeper\\inner.txt").lower())
        print("native writes reported")
        return 0
    except queue.Empty:
        print("a natively written file was not reported within %d s" % TIMEOUT)
        return 1
    finally:
        process.stdin.close()
        process.wait(timeout=60)


if __name__ == "__main__":
    sys.exit(main())

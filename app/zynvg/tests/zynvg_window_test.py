"""Zynvg.exe on the screen: the program folder staged from the build, the real program started
under Xvfb and driven by zynvg_driver.exe (its window messages) and xdotool (keys for the menus
and dialogs). Checked on the way, with a screenshot of each state in BUILD/screenshots/app/:
the main window painted from the skin (main-home.png), the about box (about.png), the main
menu under its button (main-menu.png), the close box hiding the window to the tray and a tray
click restoring it, the tray menu (tray-menu.png) whose exit command asks first
(message-box.png) and then ends the program with exit code 0, its window gone and the crash
reporter's log holding "Initialize" and "OnExiting". Then a start with "/autorun" (tray only,
the window hidden) that a plain second start raises, and the end of the Windows session: a
cancelled log-off (WM_ENDSESSION FALSE) keeps the program running, a real one ends it with 0."""
import os
import shutil
import subprocess
import contextlib
import io
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

BUILD = os.environ["ZYN_BINARY_DIR"]
BIN = os.path.join(BUILD, "bin")
WINE_RUN = os.environ["ZYN_WINE_RUN"].split()
BRAND = (0x1E, 0x6F, 0xD9)
WM_LBUTTONDOWN, WM_RBUTTONUP = 0x201, 0x205
ID_ABOUT, ID_MAIN_MENU = 1104, 1102
WAIT_MS = "20000"
MESSAGE_OK = (240, 174)  # the middle of the message box's OK button (msg.xml)


def stage(test="zynvg-window-test"):
    """The installed program folder's files, copied from bin/ into a folder of the test's own."""
    folder = os.path.join(BUILD, "app", test, "Zyn")
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    with open(os.path.join(BIN, "program-folder.txt")) as listing:
        for line in listing:
            name = line.strip().replace("\\", "/")
            if name:
                target = os.path.join(folder, name)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(os.path.join(BIN, name), target)
    return folder


def drive(*steps):
    """zynvg_driver.exe's answers, one line a step; the test fails on a timeout."""
    run = subprocess.run(WINE_RUN + [os.path.join(BIN, "zynvg_driver.exe")] + [str(s) for s in steps],
                         capture_output=True, text=True, encoding="utf-8", timeout=120)
    lines = run.stdout.splitlines()
    if run.returncode != 0:
        sys.exit(f"driver {' '.join(map(str, steps))}: {run.stdout.strip()} (exit {run.returncode})")
    return lines


def rect(line):
    return tuple(int(v) for v in line.split()[1:5])


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True,
                   env={**os.environ, "DISPLAY": zyn_screenshot.session_display()})


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def painted(box, probes):
    """A capture test: every (x, y, colour) probe, relative to the box, shows its colour."""
    def ready(png):
        with Image.open(png) as picture:
            screen = picture.convert("RGB")
            return all(near(screen.getpixel((box[0] + x, box[1] + y)), colour) for x, y, colour in probes)
    return ready


def capture_over(name, line, label="app"):
    """The screen with the window at the box laid over it from its own X window. Under Xvfb a
    window that Wine shows over another visible window of the program stays black on the root
    window although its X window holds what the program drew (read back here); a person's
    display with a compositor shows it."""
    box, window = rect(line), line.split()[5]
    png = zyn_screenshot.capture_screen(label + "/" + name)
    if int(window, 16):
        over = zyn_screenshot.window_png(window)
        with Image.open(png) as screen, Image.open(io.BytesIO(over)) as picture:
            composed = screen.convert("RGB")
            under = composed.crop(box)
            # Only where the screen stayed black: the window's own shape is kept.
            mask = Image.eval(under.convert("L"), lambda v: 255 if v == 0 else 0)
            composed.paste(picture.convert("RGB"), box[:2], mask)
            composed.save(png)
    return png


def shot(name, line, probes, over=False, label="app"):
    box = rect(line)
    deadline = time.monotonic() + 20
    while True:
        png = capture_over(name, line, label) if over else zyn_screenshot.capture_screen(label + "/" + name)
        if painted(box, probes)(png) or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if not painted(box, probes)(png):
        sys.exit(f"{name}: the window did not paint as its skin draws it ({png})")
    print(f"screenshot: {png}")
    return png


def park_pointer(x, y):
    """The pointer at (x, y) while the returned process runs: Xvfb puts it back in the middle of
    the screen when the client that moved it disconnects."""
    return subprocess.Popen(["xdotool", "mousemove", str(x), str(y), "sleep", "600"],
                            env={**os.environ, "DISPLAY": zyn_screenshot.session_display()})


@contextlib.contextmanager
def running(program, folder, *args):
    """Zynvg.exe started with the pointer parked off its windows; ended at the end if it still runs."""
    pointer = park_pointer(1020, 760)
    zynvg = subprocess.Popen(WINE_RUN + [program] + list(args), cwd=folder)
    try:
        yield zynvg
    finally:
        if zynvg.poll() is None:
            zynvg.kill()
            zynvg.wait()
        pointer.kill()
        pointer.wait()


def ensure_session():
    """The session's display is needed before the first Wine program starts it."""
    subprocess.run([os.path.join(os.environ["ZYN_SOURCE_DIR"], "scripts", "wine-session.sh"), BUILD, "ensure"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ensure_session()
    folder = stage()
    program = os.path.join(folder, "Zynvg.exe")
    with running(program, folder) as zynvg:
        shown = drive("wait-shown", WAIT_MS)[0]
        main_rect = rect(shown)
        if (main_rect[2] - main_rect[0], main_rect[3] - main_rect[1]) != (780, 540):
            sys.exit(f"the main window is not the skin's size: {main_rect}")
        # The band's brand blue, the white content panel, the ground of the status strip.
        shot("main-home.png", shown, [(300, 16, BRAND), (400, 300, (255, 255, 255)), (400, 530, (0xF4, 0xF6, 0xF9))])

        drive("command", ID_ABOUT)
        line = drive("wait-dialog", WAIT_MS)[0]
        about = rect(line)
        shot("about.png", line, [(200, 8, BRAND), (200, 200, (255, 255, 255))], over=True)
        xdo("mousemove", about[0] + 40, about[1] + 120, "click", 1, "mousemove", 1020, 760)  # a click anywhere closes it
        drive("wait-no-dialog", WAIT_MS)

        drive("command", ID_MAIN_MENU)
        line = drive("wait-menu", WAIT_MS)[0]
        menu = rect(line)
        if not (main_rect[0] + 676 <= menu[0] <= main_rect[0] + 684 and menu[1] >= main_rect[1] + 32):
            sys.exit(f"the main menu is not under its button: {menu}")
        print("screenshot: " + capture_over("main-menu.png", line))
        xdo("mousemove", 1000, 720, "click", 1, "mousemove", 1020, 760)  # a click elsewhere closes it
        drive("wait-no-menu", WAIT_MS)

        # The close box hides the window to the tray; a click on the tray icon brings it back.
        drive("sysclose", "wait-hidden", WAIT_MS)
        drive("tray", WM_LBUTTONDOWN, "wait-shown", WAIT_MS)

        # The tray menu's exit command asks (protection is on), then ends the program.
        drive("tray", WM_RBUTTONUP)
        line = drive("wait-menu", WAIT_MS)[0]
        tray_menu = rect(line)
        print("screenshot: " + capture_over("tray-menu.png", line))
        # The last item: exit.
        xdo("mousemove", tray_menu[0] + 24, tray_menu[3] - 12, "click", 1, "mousemove", 1020, 760)
        line = drive("wait-dialog", WAIT_MS)[0]
        box = rect(line)
        shot("message-box.png", line, [(200, 8, BRAND), (200, 100, (255, 255, 255))], over=True)
        ok = MESSAGE_OK
        xdo("mousemove", box[0] + ok[0], box[1] + ok[1], "click", 1)
        drive("wait-gone", WAIT_MS)
        code = zynvg.wait(timeout=30)
    if code != 0:
        sys.exit(f"Zynvg.exe ended with {code}")
    with open(os.path.join(folder, "crash", "CrashReport.log"), encoding="utf-8", errors="replace") as log:
        text = log.read()
    for call in ("Initialize", "OnExiting"):
        if call not in text:
            sys.exit(f"the crash reporter's log lacks {call}: {text!r}")
    autorun_and_logoff(program, folder)


def autorun_and_logoff(program, folder):
    with running(program, folder, "/autorun") as first:
        drive("wait-hidden", WAIT_MS)
        second = subprocess.run(WINE_RUN + [program], cwd=folder, timeout=60)
        if second.returncode != 0:
            sys.exit(f"the second start ended with {second.returncode}")
        drive("wait-shown", WAIT_MS)  # the running copy raised its window
        if drive("endsession", 0)[0] != "ended 1":
            sys.exit("the log-off query was refused")
        time.sleep(1)
        drive("wait-shown", "1000")  # a cancelled log-off: still there
        drive("endsession", 1, "wait-gone", WAIT_MS)
        code = first.wait(timeout=30)
    if code != 0:
        sys.exit(f"Zynvg.exe ended the session with {code}")


if __name__ == "__main__":
    main()

"""The main program's small dialogs with the product skin, through zynvg_dialogs_showcase.exe
under Xvfb: the shut-down count-down shows 20 down to 0 once a second (" 9" with its leading
blank), then ends with IDOK and asks for the shut-down (a recorder stands in for it); its
screenshot is BUILD/screenshots/app/close-pc-countdown.png. The message box: the skin's close
box answers IDCANCEL even with the Cancel button hidden; while do-not-disturb mode was entered
by itself a message ends at once with IDCANCEL, unless it is forced, when OK answers IDOK."""
import os
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

BUILD = os.environ["ZYN_BINARY_DIR"]
WINE_RUN = os.environ["ZYN_WINE_RUN"].split()
BRAND = (0x1E, 0x6F, 0xD9)
IDOK, IDCANCEL = 1, 2
CLOSE_BOX = (348 + 16, 6 + 14)   # the middle of the close box of a 384-pixel dialog
MESSAGE_OK = (240, 174)           # the middle of the message box's OK button


def start(*args):
    return subprocess.Popen(WINE_RUN + [os.path.join(BUILD, "bin", "zynvg_dialogs_showcase.exe")] + list(args),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")


def lines_until(program, prefix, seen):
    for line in program.stdout:
        line = line.rstrip("\n")
        seen.append(line)
        if line.startswith(prefix):
            return line
    sys.exit(f"no {prefix!r} line; the showcase said {seen}")


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1", "mousemove", "1020", "760"], check=True,
                   env={**os.environ, "DISPLAY": zyn_screenshot.session_display()})


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def countdown():
    program = start("countdown")
    seen = []
    box = [int(v) for v in lines_until(program, "dialog", seen).split()[1:5]]

    def drawn(png):
        with Image.open(png) as picture:
            screen = picture.convert("RGB")
            return near(screen.getpixel((box[0] + 200, box[1] + 8)), BRAND) and \
                near(screen.getpixel((box[0] + 200, box[1] + 100)), (255, 255, 255))
    png = zyn_screenshot.capture_screen_when("app/close-pc-countdown.png", drawn, timeout=15)
    if not drawn(png):
        sys.exit(f"the count-down did not paint from its skin ({png})")
    print(f"screenshot: {png}")
    started = time.monotonic()
    result = lines_until(program, "result", seen)
    elapsed = time.monotonic() - started
    program.wait(timeout=30)
    figures = [line.split(" ", 1)[1].strip('"') for line in seen if line.startswith("seconds")]
    expected = ["%2d" % n for n in range(20, -1, -1)]
    failures = []
    if figures != expected:
        failures.append(f"count-down figures {figures}")
    if "shutdown" not in seen or result != f"result {IDOK}":
        failures.append(f"the count-down's end: {seen[-3:]}")
    if not 15 < elapsed < 30:
        failures.append(f"the count-down took {elapsed:.1f} s")
    return failures


def message(flags, action, expected):
    program = start("message", flags)
    seen = []
    if action:
        box = [int(v) for v in lines_until(program, "dialog", seen).split()[1:5]]
        time.sleep(0.3)
        offset = CLOSE_BOX if action == "close" else MESSAGE_OK
        click(box[0] + offset[0], box[1] + offset[1])
    result = lines_until(program, "result", seen)
    program.wait(timeout=30)
    shown = any(line.startswith("dialog") for line in seen)
    if result != f"result {expected}" or shown != bool(action):
        return [f"message {flags!r}: {seen}"]
    return []


def main():
    failures = countdown()
    failures += message("o", "close", IDCANCEL)   # OK only: the close box still cancels
    failures += message("g", None, IDCANCEL)      # automatic do-not-disturb: nothing shown
    failures += message("gf", "ok", IDOK)         # forced: shown, OK answers
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

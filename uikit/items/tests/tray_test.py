"""The tray icon in a Wine virtual desktop with a taskbar (screenshots/uikit/tray.png): the
skinned dialog is maximised, restored and minimised for real through its frame commands (bare
Xvfb has no window manager to do it), then shown with its icon in the notification area and a
Chinese balloon. uikit_skinned_dialog reports to a file, since the desktop's explorer does not
pass standard output on; the icon's green shield and the balloon are looked for on the screen."""
import os
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "tests"))
import skingen  # noqa: E402
import zyn_screenshot  # noqa: E402

DESKTOP = (1024, 700)
TASKBAR_TOP = DESKTOP[1] - 20   # the notification area's row of icons
BALLOON = (780, 560, 1024, TASKBAR_TOP)  # where the balloon rises above it


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def read_report(path, deadline):
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, encoding="utf-8") as report:
                lines = [line.strip() for line in report]
            if "ready" in lines:
                return dict(line.split() for line in lines if " " in line)
        time.sleep(0.2)
    return None


def count(screen, rect, test):
    left, top, right, bottom = rect
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(screen[x, y][:3]))


def near(colour, tolerance):
    return lambda pixel: max(abs(p - c) for p, c in zip(pixel, colour)) <= tolerance


def shown(png):
    """What is missing on the screen: the icon's green in the notification area, the balloon (a
    light box with dark text) above it, the dialog's header at its place."""
    screen = Image.open(png).convert("RGB").load()
    missing = []
    if count(screen, (DESKTOP[0] - 120, TASKBAR_TOP, DESKTOP[0], DESKTOP[1]), near(skingen.SAFE, 40)) < 10:
        missing.append("the tray icon")
    if count(screen, BALLOON, lambda p: min(p) > 235) < 3000 or count(screen, BALLOON, lambda p: max(p) < 90) < 40:
        missing.append("the balloon with its text")
    x, y = skingen.TEST_DIALOG["origin"]
    if not near(skingen.header_colour(36), 3)(screen[x + 380, y + 36][:3]):
        missing.append("the dialog's header band")
    return missing


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    report = os.path.join(build, "uikit", "tray_report.txt")
    for stale in (report, report + ".quit"):
        if os.path.exists(stale):
            os.remove(stale)
    samples = windows_path(os.path.join(build, "uikit", "samples", "full"))
    program = windows_path(os.path.join(build, "bin", "uikit_skinned_dialog.exe"))
    desktop = subprocess.Popen(wine_run + ["explorer", f"/desktop=shell,{DESKTOP[0]}x{DESKTOP[1]}", program, samples,
                                           "tray", windows_path(report)])
    failures = []
    try:
        results = read_report(report, time.monotonic() + 60)
        if results is None:
            sys.exit("the tray program did not get ready")
        for key in ("maximized", "restored", "minimized", "icon", "balloon"):
            if results.get(key) != "1":
                failures.append(f"{key}: {results.get(key)}")
        png = zyn_screenshot.capture_screen_when("uikit/tray.png", lambda shot: not shown(shot))
        print(f"screenshot: {png}")
        failures += [f"not on the screen: {what}" for what in shown(png)]
    finally:
        open(report + ".quit", "w").close()
        desktop.wait(timeout=60)
    if desktop.returncode != 0:
        failures.append(f"the desktop ended with {desktop.returncode}")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()

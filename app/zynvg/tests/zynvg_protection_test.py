"""The protection page of Zynvg.exe: the staged program folder with a setting.ini of the case,
the real program under Xvfb with page 1602 selected by its page button's command. For a table
of guard settings, with protection on and off, the page shows the truth: the status line and
the toggle pair (1830 / 1831), each guard item's state sign, which switch of each pair shows,
the level slider's thumb at the level of "37", and the guard rows greyed and disabled while
protection is off. Guard switches then change their settings in setting.ini and the page
follows, and back on the home page the page's controls are hidden. The page with protection on
is saved as BUILD/screenshots/app/main-protection.png."""
import os
import subprocess
import sys
import time

from PIL import Image

import zynvg_window_test as zw

PAGE_HOME, PAGE_PROTECTION = 1601, 1602
SAFE, WARNING = (0x2E, 0x9E, 0x5B), (0xE8, 0xA3, 0x3D)
KNOB = (255, 255, 255)
# Skin coordinates: the rows of the guard items 1812, 1810, 1811, 1813 (28 px high, from x 48),
# their switches (44 x 24, from x 476) and the protection toggle (64 x 32).
ROWS = {1812: 280, 1810: 332, 1811: 384, 1813: 436}
SWITCHES = {1810: (1814, 1818), 1811: (1815, 1819), 1813: (1817, 1821)}
KEYS = {1810: "1", 1811: "2", 1813: "4"}
TOGGLE = (668, 204)
TOGGLE_ON, TOGGLE_OFF = 1831, 1830


def sign(row):
    """Inside a guard item's state sign, above its mark: green when on, amber when off."""
    return (48 + 9, row + 9)


def track(row, on):
    """A point of a switch's track beside its knob (the knob sits right when on, left when off)."""
    return (476 + (6 if on else 36), row + 14)


# (setting.ini [app] values, protection on at start). Protection stays off when another product
# was found ("49") and the user never switched it on ("47").
CASES = [
    ({"1": 1, "2": 1, "4": 0}, True),
    ({"1": 0, "2": 1, "4": 1, "37": 0}, True),
    ({"1": 1, "2": 0, "4": 1, "37": 1, "47": 0, "49": 1}, False),
]
# The level slider (1800) from y 316 to 436: the middle of its thumb for levels 0 (high) to 2.
SLIDER_X, SLIDER_TOP, SLIDER_BOTTOM = 600, 316, 436
THUMB_MIDDLES = (322, 371, 420)
# The toggle's track: green when on; grey, with the knob on the left, when off.
TOGGLE_TRACK_ON, TOGGLE_TRACK_OFF = (TOGGLE[0] + 12, TOGGLE[1] + 16), (TOGGLE[0] + 50, TOGGLE[1] + 16)
OFF_TRACK = (0xAC, 0xB3, 0xBB)


def write_settings(folder, values):
    lines = ["[app]"] + [f"{k}={v}" for k, v in values.items()]
    with open(os.path.join(folder, "setting.ini"), "w", newline="\r\n") as ini:
        ini.write("\n".join(lines) + "\n")


def read_settings(folder):
    values = {}
    with open(os.path.join(folder, "setting.ini"), encoding="latin-1") as ini:
        for line in ini:
            if "=" in line:
                k, v = line.strip().split("=", 1)
                values[k] = v
    return values


def expected(values, on):
    """What the page shows for the settings: (x, y, colour) probes, points that must be a
    disabled grey, and {control id: (visible, enabled)}."""
    guards = {gid: values.get(key, 1) != 0 for gid, key in KEYS.items()}
    guards[1812] = True
    controls = {TOGGLE_ON: (on, True), TOGGLE_OFF: (not on, True)}
    probes = [TOGGLE_TRACK_ON + (SAFE,)] if on else [TOGGLE_TRACK_OFF + (OFF_TRACK,), TOGGLE_TRACK_ON + (KNOB,)]
    greys = []
    for gid, state in guards.items():
        controls[gid] = (True, on)
        if on:
            probes.append(sign(ROWS[gid]) + (SAFE if state else WARNING,))
        else:
            greys.append(sign(ROWS[gid]))
        if gid in SWITCHES:
            switch_on, switch_off = SWITCHES[gid]
            controls[switch_on] = (not state, on)
            controls[switch_off] = (state, on)
            if on:
                probes.append(track(ROWS[gid], state) + (SAFE if state else OFF_TRACK,))
            else:
                greys.append(track(ROWS[gid], state))
    return probes, greys, controls


def disabled_grey(box, points):
    """Every point is a grey darker than the white page: no channel stands out."""
    def ready(png):
        with Image.open(png) as picture:
            screen = picture.convert("RGB")
            for x, y in points:
                pixel = screen.getpixel((box[0] + x, box[1] + y))
                if max(pixel) - min(pixel) > 16 or max(pixel) > 240:
                    return False
        return True
    return ready


def capture(name, ready, seconds=20):
    """The screen saved as screenshots/app/NAME once ready(png) holds, or the last try. A grab
    that the X server refused while windows changed is tried again."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            png = zw.zyn_screenshot.capture_screen("app/" + name)
        except subprocess.CalledProcessError:
            png = None
        if png and ready(png) or time.monotonic() > deadline:
            if not png:
                sys.exit(f"{name}: no screenshot could be taken")
            return png
        time.sleep(0.2)


def thumb_middle(box, png):
    """The middle row of the slider's blue thumb, None when it is not there."""
    with Image.open(png) as picture:
        screen = picture.convert("RGB")
        rows = [y for y in range(SLIDER_TOP, SLIDER_BOTTOM)
                if (lambda p: p[2] - p[0] > 100)(screen.getpixel((box[0] + SLIDER_X, box[1] + y)))]
    return sum(rows) / len(rows) if rows else None


def check_controls(controls):
    for cid, (visible, enabled) in sorted(controls.items()):
        state = zw.drive("control", cid)[0].split()[2:]
        want = [str(int(visible)), str(int(enabled))] if visible else [str(int(visible))]
        if state[:len(want)] != want:
            sys.exit(f"control {cid}: visible/enabled {state}, expected {want}")


def show_page(name, shown, values, on):
    probes, greys, controls = expected(values, on)
    zw.drive("command", PAGE_PROTECTION)
    box = zw.rect(shown)
    painted, grey = zw.painted(box, probes), disabled_grey(box, greys)
    png = capture(name, lambda png: painted(png) and grey(png))
    if not painted(png):
        sys.exit(f"{name}: the page does not show the settings {values} (protection on: {on}) ({png})")
    if not grey(png):
        sys.exit(f"{name}: with protection off the guard rows are not greyed ({png})")
    print(f"screenshot: {png}")
    level = int(values.get("37", 2))
    middle = thumb_middle(box, png)
    if middle is None or abs(middle - THUMB_MIDDLES[level]) > 8:
        sys.exit(f"{name}: the level slider's thumb is at {middle}, not at level {level} ({png})")
    check_controls(controls)
    return png


def main():
    zw.ensure_session()
    folder = zw.stage("zynvg-protection-test")
    program = os.path.join(folder, "Zynvg.exe")
    for index, (values, on) in enumerate(CASES):
        write_settings(folder, values)
        with zw.running(program, folder) as zynvg:
            shown = zw.drive("wait-shown", zw.WAIT_MS)[0]
            name = "main-protection.png" if index == 0 else f"protection-case{index}.png"
            show_page(name, shown, values, on)
            if index == 0:
                # Two guard switches: spyware monitoring off, the network guard on; both saved, and
                # the page follows.
                zw.drive("command", SWITCHES[1810][1], "command", SWITCHES[1813][0])
                changed = dict(values, **{"1": 0, "4": 1})
                show_page("protection-switched.png", shown, changed, on)
                saved = read_settings(folder)
                if (saved.get("1"), saved.get("4")) != ("0", "1"):
                    sys.exit(f"the switches did not save keys 1 and 4: {saved}")
                # Back on the home page the protection controls are hidden again.
                zw.drive("command", PAGE_HOME)
                home = zw.painted(zw.rect(shown), [TOGGLE_TRACK_ON + (KNOB,), sign(ROWS[1810]) + (KNOB,)])
                if not home(capture("protection-left.png", home)):
                    sys.exit("the home page did not come back")
                for cid in (TOGGLE_ON, 1810, 1812, 1818, 1800):
                    if zw.drive("control", cid)[0].split()[2] != "0":
                        sys.exit(f"control {cid} still shows on the home page")
            zw.drive("endsession", 1, "wait-gone", zw.WAIT_MS)
            code = zynvg.wait(timeout=30)
        if code != 0:
            sys.exit(f"Zynvg.exe ended with {code}")


if __name__ == "__main__":
    main()

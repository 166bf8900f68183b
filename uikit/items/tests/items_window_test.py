"""The leaf panel items under Xvfb (screenshots/uikit/items.png): uikit_items_window shows the
sample skin's Items.xml, and the screen is checked where the items' colours are known from
skingen.py: the status items switched to "on" (the custom entry's green shield), "off" and
"paused" (the red one, "" lying between their commas); the progress bars filled to 0, 50 and
100 % of 248 pixels over the grey track; the resource icon in brand blue; the three-state
buttons in their normal, hover and pressed colours; and the four frames of the strip, each
with its own quarter blue and the magenta left out; and the link's green ink."""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "core", "tests"))
import skingen  # noqa: E402
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402

CARD_STATUS, CARD_ICONS, CARD_FRAMES = (16, 64), (328, 64), (16, 280)


def at(card, x, y):
    return card[0] + x, card[1] + y


def expectations():
    """(name, client point, (r, g, b)) that the screen must show exactly."""
    colours = skingen.ITEM_ICON_COLOURS
    checks = []
    for n, colour in enumerate((colours["custom"], colours["alert"], colours["alert"])):
        checks.append((f"status {n}", at(CARD_STATUS, 24 + 72 * n + 12, 44 + 12), colour))
    for n, percent in enumerate((0, 50, 100)):
        filled = 248 * percent // 100
        y = 122 + 24 * n + 8
        if filled:
            checks.append((f"bar {percent} filled", at(CARD_STATUS, 24 + filled - 8, y), None))
        if filled < 248:
            checks.append((f"bar {percent} track", at(CARD_STATUS, 24 + max(filled, 8) + 4, y), skingen.HAIRLINE))
    checks.append(("resource icon", at(CARD_ICONS, 32 + 8, 52 + 8), colours["resource"]))
    checks.append(("skin icon", at(CARD_ICONS, 160 + 12, 44 + 12), colours["custom"]))
    for n, colour in enumerate((skingen.BRAND, skingen.BRAND_HOVER, skingen.BRAND_PRESSED)):
        checks.append((f"button {n}", at(CARD_ICONS, 24 + 86 * n + 6, 128 + 4), colour))
    for frame in range(skingen.SPINNER_FRAMES):
        for quarter in range(4):
            x, y = skingen.spinner_probe(quarter)
            colour = skingen.BRAND if quarter == frame else skingen.HAIRLINE
            checks.append((f"frame {frame} quarter {quarter}", at(CARD_FRAMES, 33 + 64 * frame + x, 52 + y), colour))
        checks.append((f"frame {frame} mask", at(CARD_FRAMES, 33 + 64 * frame, 52), skingen.WHITE))
    return checks


def check(png, origin):
    screen = Image.open(png).convert("RGB").load()
    failures = []
    left, top = at(CARD_FRAMES, *skingen.ITEMS_LINK)
    green = sum(screen[origin[0] + x, origin[1] + y] == (0, 128, 0) for y in range(top, top + 20)
                for x in range(left, left + 160))
    if green < 20:
        failures.append(f"the link has {green} green pixels")
    for name, (x, y), want in expectations():
        got = screen[origin[0] + x, origin[1] + y]
        if want is None:  # the bar: brand blue, lighter or darker
            if not (got[2] > 150 and got[0] < 90):
                failures.append(f"{name} at ({x}, {y}): {got} is not the bar")
        elif got != tuple(want):
            failures.append(f"{name} at ({x}, {y}): {got}, not {tuple(want)}")
    return failures


def main():
    with window_program.run("uikit_items_window") as program:
        line = program.stdout.readline().decode("utf-8").strip()
        if not line.startswith("ready "):
            sys.exit(f"the window program said {line!r} (exit {program.poll()})")
        origin = tuple(int(v) for v in line.split()[1:])
        png = zyn_screenshot.capture_screen_when("uikit/items.png", lambda shot: not check(shot, origin))
        print(f"screenshot: {png}")
        failures = check(png, origin)
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

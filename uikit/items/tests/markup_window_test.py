"""The text items and the markup static under Xvfb (screenshots/uikit/markup_text.png):
uikit_markup_window shows a panel of one colour with a title, a fitted string, a markup item
and a markup static, whose markup Wine's rich edit does not render, so the renderer's GDI
drawing is what shows. Checked on the screen: no ink outside the four rectangles the program
reports, the markup's red, blue and green runs in their colours and in their order, the
static's last line cut at its bottom, and the fitted string smaller than its element."""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "core", "tests"))
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402

WIDTH, HEIGHT = 480, 300
BACKGROUND = (0xF2, 0xF5, 0xFA)
TITLE, FITTED, MARKUP, STATIC = 1, 2, 3, 4


def is_red(p):
    return p[0] > 170 and p[1] < 100 and p[2] < 100


def is_blue(p):
    return p[2] > 170 and p[0] < 100 and p[1] < 150


def is_green(p):
    return p[1] > 100 and p[0] < 90 and p[2] < 110


def read_report(program):
    origin, items = None, {}
    for raw in program.stdout:
        words = raw.decode().split()
        if words[0] == "ready":
            origin = (int(words[1]), int(words[2]))
        elif words[0] == "item":
            items[int(words[1])] = tuple(int(w) for w in words[2:6])
        elif words[0] == "end":
            break
    return origin, items


def pixels_in(picture, origin, rect):
    """(x, y, rgb) of the rectangle's pixels, client coordinates."""
    left, top, right, bottom = rect
    for y in range(top, bottom):
        for x in range(left, right):
            yield x, y, picture.getpixel((origin[0] + x, origin[1] + y))[:3]


def check(png, origin, items):
    failures = []
    picture = Image.open(png).convert("RGB")
    inside = lambda x, y: any(l <= x < r and t <= y < b for l, t, r, b in items.values())  # noqa: E731
    stray = [(x, y) for x, y, p in pixels_in(picture, origin, (0, 0, WIDTH, HEIGHT))
             if p != BACKGROUND and not inside(x, y)]
    if stray:
        failures.append(f"{len(stray)} pixels of ink outside the text rectangles, first at {stray[0]}")

    markup = list(pixels_in(picture, origin, items[MARKUP]))
    red = [x for x, _, p in markup if is_red(p)]
    blue = [x for x, _, p in markup if is_blue(p)]
    if not red or not blue:
        failures.append(f"the markup item's runs: {len(red)} red and {len(blue)} blue pixels")
    elif min(red) >= min(blue):
        failures.append("the markup item's red run does not come before the blue one")

    static = items[STATIC]
    cells = list(pixels_in(picture, origin, static))
    if not any(is_green(p) for _, _, p in cells):
        failures.append("the markup static's green heading is missing")
    if not any(is_red(p) for _, _, p in cells):
        failures.append("the markup static's red line is missing")
    if not any(p != BACKGROUND for _, y, p in cells if y >= static[3] - 12):
        failures.append("the markup static's wrapped text does not reach its bottom")

    for item in (TITLE, FITTED):
        if not any(max(p) < 160 for _, _, p in pixels_in(picture, origin, items[item])):
            failures.append(f"the string item {item} shows no text")
    left, top, right, bottom = items[FITTED]
    if right - left >= 400 or bottom - top >= 40:
        failures.append(f"the fitted string keeps its element's size: {items[FITTED]}")
    return failures


def main():
    with window_program.run("uikit_markup_window") as program:
        origin, items = read_report(program)
        if origin is None or sorted(items) != [TITLE, FITTED, MARKUP, STATIC]:
            sys.exit(f"the window program reported {origin} and items {sorted(items)}")
        png = zyn_screenshot.capture_screen_when("uikit/markup_text.png",
                                                 lambda shot: not check(shot, origin, items))
        print(f"screenshot: {png}")
        failures = check(png, origin, items)
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

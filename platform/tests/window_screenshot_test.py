"""A real top-level window under Xvfb draws Chinese text with GDI; the screen is captured from
the X server, saved as BUILD/screenshots/platform/chinese_text.png, and checked: every row of
text holds dark pixels, the row drawn with "宋体" equals the row drawn with "WenQuanYi Micro Hei"
(the face the prefix maps it to), and two different texts give different pictures (missing
glyphs would draw the same empty boxes)."""
import os
import subprocess
import sys

import zyn_screenshot

# Where TextWindow.cpp puts its window and rows.
LEFT, TOP, WIDTH, ROW_HEIGHT, ROWS = 40, 40, 640, 64, 3


def window_drawn(png):
    """The window's white background is on the screen (the bare display is black)."""
    pixels = zyn_screenshot.luminance(png, LEFT, TOP, WIDTH, ROWS * ROW_HEIGHT)
    return all(pixels[y][x] > 200 for y in (0, -1) for x in (0, -1))


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", "zyn_text_window.exe")],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        line = program.stdout.readline()
        if line.strip() != b"ready":
            sys.exit(f"the window program did not start (said {line!r}, exit {program.poll()})")
        png = zyn_screenshot.capture_screen_when("platform/chinese_text.png", window_drawn)
    finally:
        program.stdin.close()
        program.wait(timeout=60)
    if program.returncode != 0:
        sys.exit(f"the window program ended with {program.returncode}")

    pixels = zyn_screenshot.luminance(png, LEFT, TOP, WIDTH, ROWS * ROW_HEIGHT)
    rows = [pixels[r * ROW_HEIGHT:(r + 1) * ROW_HEIGHT] for r in range(ROWS)]
    failures = []
    for index, row in enumerate(rows):
        dark = sum(1 for line in row for value in line if value < 96)
        print(f"row {index}: {dark} dark pixels")
        if dark < 1000:
            failures.append(f"row {index} holds too little text ({dark} dark pixels)")
    if rows[0] != rows[1]:
        failures.append("the 宋体 row differs from the WenQuanYi Micro Hei row")
    if rows[0] == rows[2]:
        failures.append("two different texts gave the same picture")
    print(f"screenshot: {png}")
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()

"""The animated picture control on the screen: zyn_gif_showcase.exe plays show.gif of the GIF
fixtures under Xvfb; the screen is captured until the control shows the second frame and again
until it shows the third, each checked against the canvas the fixture's manifest expects (the
restore-to-background disposal of the second frame and the transparent hole of the third
included). Both catches, side by side, are saved as BUILD/screenshots/app/gif-frames.png."""
import os
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

WINDOW = (60, 60, 320, 250)  # the showcase's window: left, top, width, height


def expected_samples(folder, name):
    samples = {}
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "expect" and fields[1] == name:
                samples.setdefault(int(fields[2]), []).append((int(fields[3]), int(fields[4]), fields[5]))
    return samples


def colour(text, canvas):
    text = canvas if text == "canvas" else text
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def shows(png, origin, samples, canvas):
    with Image.open(png) as picture:
        screen = picture.convert("RGB").load()
        return all(screen[origin[0] + x, origin[1] + y] == colour(c, canvas) for x, y, c in samples)


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    folder = os.path.join(build, "test-data", "app", "gif")
    samples = expected_samples(folder, "show.gif")
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    gif = "Z:" + os.path.join(folder, "show.gif").replace("/", "\\")
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", "zyn_gif_showcase.exe"), gif],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    catches = []
    try:
        layout = {}
        for line in program.stdout:
            if line.strip() == "ready":
                break
            fields = line.split()
            layout[fields[0]] = fields[1:]
        else:
            sys.exit(f"the showcase did not start (exit {program.wait()})")
        origin = (int(layout["picture"][0]), int(layout["picture"][1]))
        canvas = layout["canvas"][0]
        for frame in (1, 2):
            png = zyn_screenshot.capture_screen_when(
                f"app/gif-frame-{frame}.png", lambda p: shows(p, origin, samples[frame], canvas), timeout=20)
            if not shows(png, origin, samples[frame], canvas):
                sys.exit(f"frame {frame + 1} never showed as expected (last capture {png})")
            left, top, width, height = WINDOW
            with Image.open(png) as picture:
                catches.append(picture.convert("RGB").crop((left, top, left + width, top + height)))
            os.remove(png)
    finally:
        program.stdin.close()
        program.wait(timeout=60)

    width, height = WINDOW[2], WINDOW[3]
    sheet = Image.new("RGB", (2 * width + 30, height + 20), (200, 204, 210))
    for index, catch in enumerate(catches):
        sheet.paste(catch, (10 + index * (width + 10), 10))
    out = os.path.join(build, "screenshots", "app", "gif-frames.png")
    sheet.save(out)
    print(f"saved {out}")


if __name__ == "__main__":
    main()

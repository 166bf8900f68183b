"""The program controls' test dialog on the screen: zyn_controls_showcase.exe shows Controls.xml
of the test skin (one control of every type of the program's factory, in the product's look)
under Xvfb. The screen is captured once the dialog is painted (its white cards, the brand band
and the GIF drawn) as BUILD/screenshots/app/controls.png, and again once the scan animation shows
another frame as controls-gif-frame2.png; both are the dialog's rectangle."""
import os
import subprocess
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

BRAND_BAND = (0x1E, 0x6F, 0xD9)
WHITE = (0xFF, 0xFF, 0xFF)


def crop(png, rect):
    left, top, width, height = rect
    with Image.open(png) as picture:
        return picture.convert("RGB").crop((left, top, left + width, top + height))


def read_layout(stream):
    """The rectangles the showcase prints ("name x y w h" lines) up to its "ready"; None when it
    ends before."""
    layout = {}
    for line in stream:
        name, *values = line.split()
        if name == "ready":
            return layout
        layout[name] = [int(v) for v in values]
    return None


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    skin = "Z:" + os.path.join(build, "test-data", "app", "controls").replace("/", "\\")
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", "zyn_controls_showcase.exe"), skin],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        layout = read_layout(program.stdout)
        if layout is None:
            sys.exit(f"the showcase did not start (exit {program.wait()})")
        window, gif = layout["window"], layout["gif"]
        gif_in_window = (gif[0] - window[0], gif[1] - window[1], gif[2], gif[3])

        def gif_box(image):
            x, y, w, h = gif_in_window
            return image.crop((x, y, x + w, y + h))

        def painted(png):
            shot = crop(png, window)
            band = shot.getpixel((window[2] // 2, 20))
            card = shot.getpixel((200, 70))
            # the GIF draws its frame (not a blank square)
            return card == WHITE and abs(band[2] - BRAND_BAND[2]) < 40 and len(gif_box(shot).getcolors(4096) or []) > 2

        png = zyn_screenshot.capture_screen_when("app/controls-screen.png", painted, timeout=30)
        if not painted(png):
            sys.exit(f"the dialog never showed painted (last capture {png})")
        first = crop(png, window)
        os.remove(png)

        def next_frame(path):
            return ImageChops.difference(gif_box(crop(path, window)), gif_box(first)).getbbox() is not None

        png = zyn_screenshot.capture_screen_when("app/controls-screen.png", next_frame, timeout=20)
        if not next_frame(png):
            sys.exit(f"the GIF never moved on to another frame (last capture {png})")
        second = crop(png, window)
        os.remove(png)
    finally:
        program.stdin.close()
        program.wait(timeout=60)

    out = os.path.join(build, "screenshots", "app")
    first.save(os.path.join(out, "controls.png"))
    second.save(os.path.join(out, "controls-gif-frame2.png"))
    print(f"saved {out}/controls.png and controls-gif-frame2.png")


if __name__ == "__main__":
    main()

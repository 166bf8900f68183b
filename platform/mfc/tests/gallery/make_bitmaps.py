"""Draws the gallery's bitmap-button images (24-bit BMP) into the folder given as argument:
gallery_scan_up.bmp (brand blue) and gallery_scan_down.bmp (pressed: about 10 % darker), each a
rounded button with a magnifier glyph and the label "扫描"."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 96, 26
GROUND = (244, 246, 249)
BRAND = (30, 111, 217)
PRESSED = (27, 100, 195)
FONT_FILES = ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"]


def label_font():
    for path in FONT_FILES:
        if os.path.exists(path):
            return ImageFont.truetype(path, 13)
    return ImageFont.load_default()


def draw(fill, path):
    image = Image.new("RGB", (WIDTH, HEIGHT), GROUND)
    pen = ImageDraw.Draw(image)
    pen.rounded_rectangle((0, 0, WIDTH - 1, HEIGHT - 1), radius=4, fill=fill)
    # The magnifier: a ring and its handle, 2-px strokes.
    pen.ellipse((14, 6, 25, 17), outline="white", width=2)
    pen.line((23, 16, 28, 21), fill="white", width=2)
    pen.text((38, HEIGHT // 2), "扫描", font=label_font(), fill="white", anchor="lm")
    image.save(path, "BMP")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    draw(BRAND, os.path.join(folder, "gallery_scan_up.bmp"))
    draw(PRESSED, os.path.join(folder, "gallery_scan_down.bmp"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the icons of the skinned-window tests' resources.

    make_icons.py OUT      OUT/test_shield.ico: the product's shield in the "protected" green
                           with a white check mark, at 16 and 32 pixels (32 bits per pixel)
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
import skingen  # noqa: E402


def icon_image(picture):
    """One image of an .ico file: a BITMAPINFOHEADER of twice the height, the 32-bit colours
    bottom-up and the AND mask (set where the picture is transparent)."""
    width, height = picture.width, picture.height
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(picture.pixels) for r, g, b, a in row)
    stride = (width + 31) // 32 * 4
    mask = b""
    for row in reversed(picture.pixels):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colours + mask


def icon_file(pictures):
    images = [icon_image(picture) for picture in pictures]
    offset = 6 + 16 * len(images)
    entries = b""
    for picture, image in zip(pictures, images):
        entries += struct.pack("<BBBBHHII", picture.width % 256, picture.height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    pictures = [skingen.shield(size, skingen.SAFE, skingen.WHITE) for size in (16, 32)]
    with open(os.path.join(sys.argv[1], "test_shield.ico"), "wb") as out:
        out.write(icon_file(pictures))


if __name__ == "__main__":
    main()

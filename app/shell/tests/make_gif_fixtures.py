"""Draws the GIF fixtures of the animated picture control into the folder given, block by block,
so that every case is exactly what the tests need, and writes manifest.txt beside them:

  fixture NAME WIDTH HEIGHT FRAMES             one file (FRAMES as the block walk counts them)
  frame NAME I DELAY DISPOSAL LEFT TOP W H      what its frame I says (delay -1: no extension)
  expect NAME I X Y COLOUR                      the canvas after frame I is drawn, at (X, Y):
                                                RRGGBB, or "canvas" for the control's background

Files:
  anim.gif       60x40, four frames of 200 ms, one of each disposal (leave, restore to the
                 background, restore to the previous canvas), a transparent hole, a local colour
                 table, a looping application extension and a comment
  show.gif       the same drawing at 240x160 with 600 ms frames, for the screenshot
  still.gif      one frame without a graphic control extension (a still picture)
  nogct.gif      two frames with local colour tables only, no global table
  noext.gif      two frames, the first without a graphic control extension
  plaintext.gif  a plain-text extension between two frames (counted as a frame, nothing to draw)
"""
import os
import sys

RED, GREEN, BLUE, YELLOW, WHITE, BLACK = (220, 30, 40), (30, 170, 60), (40, 60, 210), (240, 210, 20), \
    (255, 255, 255), (0, 0, 0)
PALETTE = [RED, GREEN, BLUE, WHITE, YELLOW, BLACK, (128, 128, 128), (0, 128, 128)]
TRANSPARENT = 7  # palette index used for transparent pixels


def u16(value):
    return bytes((value & 0xFF, value >> 8))


def sub_blocks(data):
    out = bytearray()
    for start in range(0, len(data), 255):
        piece = data[start:start + 255]
        out += bytes((len(piece),)) + piece
    return bytes(out + b"\x00")


def lzw(indices, min_size=8):
    """LZW data with a clear code before every run of literals short enough that the code width
    never grows: valid for every decoder, and simple."""
    clear, eoi, width = 1 << min_size, (1 << min_size) + 1, min_size + 1
    run = (1 << min_size) - 2
    codes = []
    for start in range(0, len(indices), run):
        codes.append(clear)
        codes.extend(indices[start:start + run])
    codes.append(eoi)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes((min_size,)) + sub_blocks(bytes(out))


def table(colours, entries=8):
    colours = list(colours) + [BLACK] * (entries - len(colours))
    return b"".join(bytes(c) for c in colours)


def header(width, height, global_table=True, background=6):
    packed = 0x80 | 0x02 if global_table else 0  # 8 entries: 3 * 2^(2 + 1)
    return b"GIF89a" + u16(width) + u16(height) + bytes((packed, background, 0)) + \
        (table(PALETTE) if global_table else b"")


def gce(delay, disposal, transparent=False):
    return b"\x21\xF9\x04" + bytes(((disposal << 2) | int(transparent),)) + u16(delay) + \
        bytes((TRANSPARENT if transparent else 0,)) + b"\x00"


def image(left, top, width, height, pixels, local_table=None):
    packed = (0x80 | 0x02) if local_table else 0
    return b"\x2C" + u16(left) + u16(top) + u16(width) + u16(height) + bytes((packed,)) + \
        (table(local_table) if local_table else b"") + lzw(pixels)


def looping():
    return b"\x21\xFF\x0B" + b"NETSCAPE2.0" + b"\x03\x01\x00\x00\x00"


def comment(text):
    return b"\x21\xFE" + sub_blocks(text)


def plain_text():
    return b"\x21\x01\x0C" + u16(0) + u16(0) + u16(8) + u16(8) + bytes((8, 8, 1, 0)) + sub_blocks(b"hi")


class Canvas:
    """What the control should show: None is its background."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.pixels = [[None] * width for _ in range(height)]

    def copy(self):
        other = Canvas(self.w, self.h)
        other.pixels = [row[:] for row in self.pixels]
        return other

    def draw(self, left, top, width, height, colour_at):
        for y in range(height):
            for x in range(width):
                colour = colour_at(x, y)
                if colour is not None and 0 <= left + x < self.w and 0 <= top + y < self.h:
                    self.pixels[top + y][left + x] = colour

    def clear(self, left, top, width, height):
        for y in range(top, min(top + height, self.h)):
            for x in range(left, min(left + width, self.w)):
                self.pixels[y][x] = None


def animation(scale, delay):
    """The four-frame drawing at `scale` (1 for 60x40): the file and the expected canvases."""
    s = scale
    width, height = 60 * s, 40 * s
    frames = [
        # (left, top, w, h, disposal, colour_at(x, y) -> palette index or None, local table)
        (0, 0, 60 * s, 40 * s, 1, lambda x, y: 0, None),
        (10 * s, 10 * s, 20 * s, 20 * s, 2, lambda x, y: 1, None),
        (30 * s, 5 * s, 20 * s, 20 * s, 3,
         lambda x, y: None if 5 * s <= x < 15 * s and 5 * s <= y < 15 * s else 2, None),
        (0, 0, 10 * s, 10 * s, 1, lambda x, y: 0, [YELLOW]),
    ]
    data = header(width, height) + looping() + comment(b"zyn fixture")
    canvas, saved, expected = Canvas(width, height), None, []
    previous = None
    for index, (left, top, w, h, disposal, colour_at, local) in enumerate(frames):
        pixels = [TRANSPARENT if colour_at(x, y) is None else colour_at(x, y) for y in range(h) for x in range(w)]
        data += gce(delay, disposal, transparent=any(p == TRANSPARENT for p in pixels))
        data += image(left, top, w, h, pixels, local)
        if previous is not None:
            p_left, p_top, p_w, p_h, p_disposal = previous
            if p_disposal == 2:
                canvas.clear(p_left, p_top, p_w, p_h)
            elif p_disposal == 3:
                canvas = saved
        if disposal == 3:
            saved = canvas.copy()
        palette = local or PALETTE
        canvas.draw(left, top, w, h, lambda x, y: None if colour_at(x, y) is None else palette[colour_at(x, y)])
        expected.append(canvas.copy())
        previous = (left, top, w, h, disposal)
    return data + b"\x3B", frames, expected


def samples(width, height, scale):
    """Points that tell the canvases apart: inside and around every frame's rectangle."""
    s = scale
    points = [(2, 2), (55, 35), (15, 15), (25, 25), (35, 8), (40, 15), (45, 20), (5, 5), (12, 3), (32, 30)]
    return [(x * s + s // 2, y * s + s // 2) for x, y in points]


def hex_colour(colour):
    return "canvas" if colour is None else "%02X%02X%02X" % colour


def main(folder):
    os.makedirs(folder, exist_ok=True)
    manifest = []

    def add(name, data, frame_records, width, height, expected=None, points=()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        manifest.append(f"fixture {name} {width} {height} {len(frame_records)}")
        for index, record in enumerate(frame_records):
            manifest.append(f"frame {name} {index} " + " ".join(str(v) for v in record))
        for index, canvas in enumerate(expected or []):
            for x, y in points:
                manifest.append(f"expect {name} {index} {x} {y} {hex_colour(canvas.pixels[y][x])}")

    for name, scale, delay in (("anim.gif", 1, 20), ("show.gif", 4, 60)):
        data, frames, expected = animation(scale, delay)
        records = [(delay, f[4], f[0], f[1], f[2], f[3]) for f in frames]
        add(name, data, records, 60 * scale, 40 * scale, expected, samples(60, 40, scale))

    still = header(16, 8) + image(0, 0, 16, 8, [i % 5 for i in range(16 * 8)]) + b"\x3B"
    add("still.gif", still, [(-1, 0, 0, 0, 16, 8)], 16, 8)

    nogct = header(8, 8, global_table=False) + gce(10, 1) + image(0, 0, 8, 8, [0] * 64, [GREEN]) + \
        gce(10, 1) + image(2, 2, 4, 4, [0] * 16, [BLUE]) + b"\x3B"
    add("nogct.gif", nogct, [(10, 1, 0, 0, 8, 8), (10, 1, 2, 2, 4, 4)], 8, 8)

    noext = header(8, 8) + image(0, 0, 8, 8, [0] * 64) + gce(30, 2) + image(1, 1, 3, 3, [1] * 9) + b"\x3B"
    add("noext.gif", noext, [(-1, 0, 0, 0, 8, 8), (30, 2, 1, 1, 3, 3)], 8, 8)

    text = header(8, 8) + gce(10, 1) + image(0, 0, 8, 8, [2] * 64) + gce(10, 1) + plain_text() + \
        gce(10, 1) + image(0, 0, 8, 8, [4] * 64) + b"\x3B"
    add("plaintext.gif", text, [(10, 1, 0, 0, 8, 8), (10, 1, 0, 0, 0, 0), (10, 1, 0, 0, 8, 8)], 8, 8)

    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Generates the sample skins that the toolkit's tests read (nothing of them is committed).

    skingen.py samples OUT      the sample skins, the XML encoding cases and the damaged
                                packages, under OUT (see SAMPLES below; OUT is emptied first)
    skingen.py bench OUT        the skin-loading benchmark's package and its name lists
    skingen.py icon OUT.ico     the test programs' icon resource (see the leaf panel items)

A skin is a set of files (`Files`: relative name -> bytes) written either as a folder or as a
.uiz zip package. `default_skin(key)` builds the sample skin "Default" from the tables below:
LANGUAGES (one record of LanguageList.xml and one language folder each), STRINGS (the
LanguageString.xml of each language), TEMPLATES (CustomReg.xml) and PICTURES (drawn here, at the
skin's root under images/). Window files of later tests go into WINDOW_FILES: name -> function
(language code) -> XML text, written into every language folder; add to it with
`add_window_file`. Skins of other shapes (variants, edge cases) are written by write_samples.

Images are drawn by this script in plain formats (BMP 24 and 32 bits, RGBA PNG, TGA), so that
their pixels are known exactly: the palette below names their colours.
"""
import io
import os
import random
import shutil
import struct
import sys
import zipfile
import zlib

# --- images ----------------------------------------------------------------------------------

# Colours as (red, green, blue) of the product's palette: brand blue, its hover (+8 %) and
# pressed (-10 %) forms, and the signal colours.
BRAND = (0x1E, 0x6F, 0xD9)
BRAND_HOVER = (0x35, 0x80, 0xE0)
BRAND_PRESSED = (0x1B, 0x64, 0xC3)
BRAND_DEEP = (0x15, 0x57, 0xB0)  # the header band's gradient ends here
SAFE = (0x2E, 0x9E, 0x5B)
WARNING = (0xE8, 0xA3, 0x3D)
DANGER = (0xD9, 0x3A, 0x3A)
GROUND = (0xF4, 0xF6, 0xF9)
HAIRLINE = (0xE2, 0xE6, 0xEC)
TEXT = (0x1F, 0x23, 0x29)
SECONDARY_TEXT = (0x6B, 0x74, 0x80)
SAFE_TINT = (0xEA, 0xF6, 0xEF)  # the ground of a "protected" notice
WHITE = (0xFF, 0xFF, 0xFF)


class Picture:
    """A width x height image of (r, g, b, a) pixels, row 0 at the top."""

    def __init__(self, width, height, fill=(0, 0, 0, 255)):
        self.width, self.height = width, height
        self.pixels = [[tuple(fill)] * width for _ in range(height)]

    def fill(self, left, top, right, bottom, colour):
        colour = tuple(colour) + (() if len(colour) == 4 else (255,))
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.pixels[y]
            for x in range(max(left, 0), min(right, self.width)):
                row[x] = colour

    def bmp(self, bits=24):
        """A bottom-up BI_RGB bitmap; 32 bits keep the alpha channel in the fourth byte."""
        step = 3 if bits == 24 else 4
        stride = (self.width * step + 3) & ~3
        rows = []
        for row in reversed(self.pixels):
            data = bytearray()
            for r, g, b, a in row:
                data += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, a))
            rows.append(bytes(data) + b"\0" * (stride - len(data)))
        image = b"".join(rows)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, bits, 0, len(image), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
        return header + info + image

    def png(self):
        """An 8-bit RGBA PNG."""
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")

    def tga(self):
        """An uncompressed 32-bit true-colour TGA, rows from the top."""
        header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, self.width, self.height, 32, 0x28)
        return header + b"".join(bytes((b, g, r, a)) for row in self.pixels for r, g, b, a in row)


def three_state_strip(width, colours=(BRAND, BRAND_HOVER, BRAND_PRESSED)):
    """Normal, hover and pressed side by side, each width // 3 wide (the rest stays black)."""
    picture = Picture(width, 20)
    part = width // 3
    for index, colour in enumerate(colours):
        picture.fill(index * part, 0, (index + 1) * part, 20, colour)
    return picture


# The nine-part frame: 20 x 20 with 5-pixel margins; every corner has its own colour.
FRAME_MARGIN = 5
FRAME_CORNERS = {"left_top": DANGER, "right_top": SAFE, "left_bottom": WARNING, "right_bottom": BRAND}


def nine_part_frame():
    picture = Picture(20, 20, HAIRLINE + (255,))  # edges
    picture.fill(FRAME_MARGIN, FRAME_MARGIN, 20 - FRAME_MARGIN, 20 - FRAME_MARGIN, WHITE)  # centre
    near, far = (0, FRAME_MARGIN), (20 - FRAME_MARGIN, 20)
    for name, (xs, ys) in {"left_top": (near, near), "right_top": (far, near),
                           "left_bottom": (near, far), "right_bottom": (far, far)}.items():
        picture.fill(xs[0], ys[0], xs[1], ys[1], FRAME_CORNERS[name])
    return picture


# A 24 x 24 frame with 6-pixel margins whose edges and centre carry patterns, so that stretched
# and tiled parts differ: corners of their own colours, edges striped every 2 pixels across
# their length, the centre a checkerboard of 3-pixel squares.
PATTERN_MARGIN = 6
PATTERN_STRIPE = (BRAND, WHITE)
PATTERN_CHECKER = (WHITE, HAIRLINE)


def patterned_frame():
    size, m = 24, PATTERN_MARGIN
    picture = Picture(size, size)
    for y in range(size):
        for x in range(size):
            inner_x, inner_y = m <= x < size - m, m <= y < size - m
            if inner_x and inner_y:
                colour = PATTERN_CHECKER[((x - m) // 3 + (y - m) // 3) % 2]
            elif inner_x:
                colour = PATTERN_STRIPE[(x - m) // 2 % 2]
            elif inner_y:
                colour = PATTERN_STRIPE[(y - m) // 2 % 2]
            else:
                colour = FRAME_CORNERS[("left" if x < m else "right") + ("_top" if y < m else "_bottom")]
            picture.pixels[y][x] = tuple(colour) + (255,)
    return picture


# Five 16-pixel bands (brand, safe, warning, danger, a grey) for the colour schemes.
PALETTE_BANDS = (BRAND, SAFE, WARNING, DANGER, (0x80, 0x80, 0x80))


def palette():
    picture = Picture(16 * len(PALETTE_BANDS), 32)
    for index, colour in enumerate(PALETTE_BANDS):
        picture.fill(index * 16, 0, (index + 1) * 16, 32, colour)
    return picture


def alpha_badge(size=24, colour=SAFE):
    """A disc of `colour` with alpha 255 inside and 0 outside (colour black there)."""
    picture = Picture(size, size, (0, 0, 0, 0))
    centre = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            if (x - centre) ** 2 + (y - centre) ** 2 <= (size / 2 - 1) ** 2:
                picture.pixels[y][x] = tuple(colour) + (255,)
    return picture


def logo(colour):
    """A 48 x 48 logo: a shield-like block of `colour` on white."""
    picture = Picture(48, 48, WHITE + (255,))
    picture.fill(8, 6, 40, 30, colour)
    for step in range(12):
        picture.fill(8 + step + step // 2, 30 + step, 40 - step - step // 2, 31 + step, colour)
    return picture


def covered(width, height, colour_at, samples=4):
    """A 32-bit picture antialiased over samples x samples points per pixel: colour_at(x, y)
    answers the colour at a point, or None outside the shape; a pixel's alpha is its coverage
    and its colour the mean of the colours that cover it."""
    picture = Picture(width, height, (0, 0, 0, 0))
    for y in range(height):
        for x in range(width):
            found = [colour_at(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)
                     for sy in range(samples) for sx in range(samples)]
            hits = [colour for colour in found if colour is not None]
            if hits:
                mean = tuple(round(sum(c[i] for c in hits) / len(hits)) for i in range(3))
                picture.pixels[y][x] = mean + (round(255 * len(hits) / samples ** 2),)
    return picture


def in_rounded(x, y, left, top, right, bottom, radius):
    """The point lies in the rectangle with corners rounded by `radius`."""
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, a, b, width):
    """The point lies within width / 2 of the segment from a to b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (width / 2) ** 2


def near_polyline(x, y, points, width):
    return any(near_segment(x, y, a, b, width) for a, b in zip(points, points[1:]))


# The skinned dialog's look (Test.xml): a 40-pixel header band in the brand gradient with
# 6-pixel round corners above, the ground below with the same corners; glyphs and buttons
# antialiased.
HEADER_HEIGHT = 40
CORNER = 6


def header_colour(row):
    return tuple(round(a + (b - a) * row / (HEADER_HEIGHT - 1)) for a, b in zip(BRAND, BRAND_DEEP))


def header_band(first_row=0):
    """One column of the header gradient from `first_row` down."""
    picture = Picture(1, HEADER_HEIGHT - first_row)
    for y in range(picture.height):
        picture.pixels[y][0] = header_colour(first_row + y) + (255,)
    return picture


def window_corner(right, bottom):
    """A CORNER x CORNER quarter disc (alpha 255 inside, 0 outside, so that the window region
    has no half-transparent edge), in the header's rows above and the ground below."""
    picture = Picture(CORNER, CORNER, (0, 0, 0, 0))
    for y in range(CORNER):
        for x in range(CORNER):
            px, py = (x + 0.5, y + 0.5)
            cx, cy = (0 if right else CORNER), (0 if bottom else CORNER)
            if (px - cx) ** 2 + (py - cy) ** 2 <= CORNER ** 2:
                colour = GROUND if bottom else header_colour(y)
                picture.pixels[y][x] = tuple(colour) + (255,)
    return picture


def shield(size, body, mark):
    """The product's shield at size x size: a body of one colour with a check mark of another."""
    def at(x, y):
        x, y = x * 24 / size, y * 24 / size  # drawn on a 24-unit grid
        half = 8.0 if y <= 12 else 8.0 * (21.5 - y) / 9.5
        if not (3 + abs(x - 12) / 8 * 1.5 <= y <= 21.5 and abs(x - 12) <= half):
            return None
        return mark if near_polyline(x, y, [(8, 12), (11, 15), (16.5, 9)], 2.4) else body
    return covered(size, size, at)


def glyph(kind):
    """24 x 24 white glyphs of the header: "minimize", "close", and the shield "logo" with a
    check mark in the brand colour."""
    if kind == "logo":
        return shield(24, WHITE, BRAND)

    def at(x, y):
        if kind == "minimize":
            return WHITE if 7 <= x < 17 and 11 <= y < 13 else None
        return WHITE if near_segment(x, y, (7.5, 7.5), (16.5, 16.5), 2) or \
            near_segment(x, y, (16.5, 7.5), (7.5, 16.5), 2) else None
    return covered(24, 24, at)


def status_badge():
    """A 24 x 24 disc in the "protected" green with a white check mark."""
    def at(x, y):
        if (x - 12) ** 2 + (y - 12) ** 2 > 11 ** 2:
            return None
        return WHITE if near_polyline(x, y, [(7, 12.5), (10.5, 16), (17, 8.5)], 2.4) else SAFE
    return covered(24, 24, at)


BUTTON_SIZE = (96, 28)


def button_face(primary):
    """A button's face at its size, corners rounded by 4: brand blue, or white with a hairline."""
    width, height = BUTTON_SIZE

    def at(x, y):
        if not in_rounded(x, y, 0, 0, width, height, 4):
            return None
        if primary:
            return BRAND
        return WHITE if in_rounded(x, y, 1, 1, width - 1, height - 1, 3) else HAIRLINE
    return covered(width, height, at)


# Image files of the sample skin, at the skin's root: name -> (picture, file format). The custom
# skin replaces images/logo.bmp with a green one (CUSTOM_PICTURES). Tests that compare what was
# drawn take the pictures from here.
PICTURES = {
    "images/strip3.bmp": (lambda: three_state_strip(90), Picture.bmp),
    "images/strip3_91.bmp": (lambda: three_state_strip(91), Picture.bmp),
    "images/frame9.bmp": (lambda: nine_part_frame(), Picture.bmp),
    "images/frame9_pattern.bmp": (lambda: patterned_frame(), Picture.bmp),
    "images/palette.bmp": (lambda: palette(), Picture.bmp),
    "images/badge32.bmp": (lambda: alpha_badge(colour=DANGER), lambda picture: picture.bmp(32)),
    "images/badge.png": (lambda: alpha_badge(colour=SAFE), Picture.png),
    "images/badge.tga": (lambda: alpha_badge(colour=WARNING), Picture.tga),
    "images/logo.bmp": (lambda: logo(BRAND), Picture.bmp),
    "images/header_band.bmp": (lambda: header_band(), Picture.bmp),
    "images/header_band_lower.bmp": (lambda: header_band(CORNER), Picture.bmp),
    "images/corner_lt.bmp": (lambda: window_corner(False, False), lambda picture: picture.bmp(32)),
    "images/corner_rt.bmp": (lambda: window_corner(True, False), lambda picture: picture.bmp(32)),
    "images/corner_lb.bmp": (lambda: window_corner(False, True), lambda picture: picture.bmp(32)),
    "images/corner_rb.bmp": (lambda: window_corner(True, True), lambda picture: picture.bmp(32)),
    "images/glyph_logo.bmp": (lambda: glyph("logo"), lambda picture: picture.bmp(32)),
    "images/glyph_minimize.bmp": (lambda: glyph("minimize"), lambda picture: picture.bmp(32)),
    "images/glyph_close.bmp": (lambda: glyph("close"), lambda picture: picture.bmp(32)),
    "images/status_ok.bmp": (lambda: status_badge(), lambda picture: picture.bmp(32)),
    "images/button_primary.bmp": (lambda: button_face(True), lambda picture: picture.bmp(32)),
    "images/button_secondary.bmp": (lambda: button_face(False), lambda picture: picture.bmp(32)),
}
CUSTOM_PICTURES = {"images/logo.bmp": lambda: logo(SAFE)}


def current_skin_picture(name):
    """The picture of `name` as the sample skin Default with its custom entry C1 shows it."""
    return (CUSTOM_PICTURES.get(name) or PICTURES[name][0])()


# --- the controls' pictures ------------------------------------------------------------------
#
# The owner-drawn controls in the look of the product: 4-pixel corners, hairline borders, the
# brand blue; three-state strips are the normal, hover and pressed states side by side.

SECONDARY = (0x6B, 0x74, 0x80)
DISABLED = (0xB8, 0xBE, 0xC6)


def lighten(colour, share):
    return tuple(round(c + (255 - c) * share) for c in colour[:3])


def darken(colour, share):
    return tuple(round(c * (1 - share)) for c in colour[:3])


def in_disc(x, y, radius, centre=8):
    return (x - centre) ** 2 + (y - centre) ** 2 <= radius ** 2


def state_strip(width, height, states):
    """states[i](x, y) answers the colour of state i at a point of its width x height box."""
    return covered(width * 3, height, lambda x, y: states[min(int(x // width), 2)](x % width, y))


def framed(width, height, fill, border, radius=4):
    """A face of width x height with rounded corners and a one-pixel border."""
    def at(x, y):
        if not in_rounded(x, y, 0, 0, width, height, radius):
            return None
        return fill if in_rounded(x, y, 1, 1, width - 1, height - 1, radius - 1) else border
    return at


# Buttons: 24 x 28 states, drawn as nine parts with 6-pixel margins.
BUTTON_MARGIN = 6


def primary_button():
    return state_strip(24, 28, [framed(24, 28, c, c) for c in (BRAND, BRAND_HOVER, BRAND_PRESSED)])


def secondary_button():
    return state_strip(24, 28, [framed(24, 28, WHITE, HAIRLINE), framed(24, 28, GROUND, lighten(BRAND, 0.55)),
                                framed(24, 28, darken(GROUND, 0.06), lighten(BRAND, 0.35))])


def check_boxes(round_box):
    """16 x 16 boxes: a grey border, a brand one, and a brand one on a light fill."""
    def box(border, fill):
        def at(x, y):
            if round_box:
                return None if not in_disc(x, y, 7.5) else fill if in_disc(x, y, 6.5) else border
            return framed(15, 15, fill, border, 3)(x - 0.5, y - 0.5)
        return at
    return state_strip(16, 16, [box(DISABLED, WHITE), box(BRAND, WHITE), box(BRAND_PRESSED, lighten(BRAND, 0.85))])


def check_mark():
    def at(x, y):
        if not in_rounded(x, y, 0.5, 0.5, 15.5, 15.5, 3):
            return None
        return WHITE if near_polyline(x, y, [(4, 8.2), (6.8, 11), (12, 5.2)], 2) else BRAND
    return covered(16, 16, at)


def radio_mark():
    return covered(16, 16, lambda x, y: None if not in_disc(x, y, 7.5) else
                   BRAND if not in_disc(x, y, 6.5) or in_disc(x, y, 3.5) else WHITE)


# Column header: 12 x 28 states (24 bits), ground with a hairline at the bottom and a divider
# on the right; nine parts with 2-pixel margins.
def header_strip():
    picture = Picture(36, 28)
    for index, colour in enumerate((GROUND, darken(GROUND, 0.04), darken(GROUND, 0.09))):
        left = index * 12
        picture.fill(left, 0, left + 12, 28, colour)
        picture.fill(left, 27, left + 12, 28, HAIRLINE)
        picture.fill(left + 11, 6, left + 12, 22, darken(HAIRLINE, 0.08))
    return picture


# Tabs: 24 x 32 states; the selected (pressed) tab is white with a brand line on top and joins
# the page below; nine parts with 6-pixel margins.
def tab_strip():
    def tab(fill, top_line):
        def at(x, y):
            colour = framed(24, 40, fill, HAIRLINE)(x, y)
            return top_line if colour and top_line and y < 3 else colour
        return at
    return state_strip(24, 32, [tab(GROUND, None), tab(lighten(BRAND, 0.9), None), tab(WHITE, BRAND)])


# The combo box's drop-down button: 17 x 20 states (24 bits) with a chevron.
def combo_button_strip():
    def button(fill, ink):
        return lambda x, y: ink if near_polyline(x, y, [(5, 8), (8.5, 11.5), (12, 8)], 1.6) else fill
    return state_strip(17, 20, [button(WHITE, SECONDARY), button(lighten(BRAND, 0.88), BRAND),
                                button(lighten(BRAND, 0.75), BRAND_PRESSED)])


# The progress bar: 12 x 12 with rounded ends and a light top, nine parts with 4-pixel margins.
PROGRESS_MARGIN = 4


def progress_bar():
    def at(x, y):
        if not in_rounded(x, y, 0, 0, 12, 12, 4):
            return None
        return lighten(SAFE, 0.12) if y < 5 and in_rounded(x, y, 1, 1, 11, 11, 3) else SAFE
    return covered(12, 12, at)


def transparent_strip():
    """Three empty states: a button that shows only its text (a link)."""
    return Picture(3, 1, (0, 0, 0, 0))


CONTROL_PICTURES = {
    "images/ctrl/button_primary.png": (primary_button, Picture.png),
    "images/ctrl/button_secondary.png": (secondary_button, Picture.png),
    "images/ctrl/check_box.png": (lambda: check_boxes(False), Picture.png),
    "images/ctrl/check_mark.png": (check_mark, Picture.png),
    "images/ctrl/radio_box.png": (lambda: check_boxes(True), Picture.png),
    "images/ctrl/radio_mark.png": (radio_mark, Picture.png),
    "images/ctrl/header.bmp": (header_strip, Picture.bmp),
    "images/ctrl/tab.png": (tab_strip, Picture.png),
    "images/ctrl/combo_button.bmp": (combo_button_strip, Picture.bmp),
    "images/ctrl/progress.png": (progress_bar, Picture.png),
    "images/ctrl/link.png": (transparent_strip, Picture.png),
}
PICTURES.update(CONTROL_PICTURES)


# --- language tables --------------------------------------------------------------------------

# LanguageList.xml of the sample skin: (code, file, name, lang_name); every record has key
# Default (or the key the skin is written under), font_name "宋体" and font_px 12.
LANGUAGES = [
    (2052, "2052", "默认皮肤", "简体中文"),
    (1033, "1033", "Default skin", "English"),
]

# LanguageString.xml per language: id -> text. Keys that differ only in case are two keys.
STRINGS = {
    2052: {
        "Menu.File": "文件",
        "Menu.Scan": "扫描",
        "menu.scan": "快速扫描",
        "Menu.Quick": "快速扫描",
        "Menu.Full": "全盘扫描",
        "Menu.Setting": "设置",
        "Menu.Exit": "退出",
        "Menu.Help": "帮助",
        "Menu.About": "关于",
        "Window.Title": "皮肤测试",
        "Label.Folder": "文件夹皮肤",
        "Label.Package": "压缩包皮肤",
        "Label.Custom": "自定义",
    },
    1033: {
        "Menu.File": "File",
        "Menu.Scan": "Scan",
        "menu.scan": "Quick scan",
        "Menu.Quick": "Quick scan",
        "Menu.Full": "Full scan",
        "Menu.Setting": "Settings",
        "Menu.Exit": "Exit",
        "Menu.Help": "Help",
        "Menu.About": "About",
        "Window.Title": "Skin test",
        "Label.Folder": "Folder skin",
        "Label.Package": "Package skin",
        "Label.Custom": "Custom",
    },
}
# Ids written as element text instead of a "value" attribute.
TEXT_FORM_IDS = {"Menu.Setting", "Menu.Exit"}
# What the custom skin C1 replaces (every language): one string.
CUSTOM_STRINGS = {"Menu.Help": "帮助（自定义）"}

# CustomReg.xml: three templates; the last child repeats the first name and is dropped.
# action_button is the skinned dialog's button (Test.xml): its face is bound to "face".
TEMPLATES = """<CustomReg>
  <button_ok x="0" y="0" width="80" height="28" text="#Menu.File"><panel filltype="1" fillvalue="14250782"/></button_ok>
  <title_bar height="40" filltype="1" fillvalue="14250782" caption="标题"/>
  <action_button width="96" height="28"><panel id="1" width="96" height="28" filltype="2" fillvalue="images/button_primary.bmp" resize_x_mode="0" resize_y_mode="0"/><bind attrib="face" item_id="1" item_attrib="fillimage"/></action_button>
  <button_ok x="9" y="9" width="9" height="9"/>
</CustomReg>
"""
# The custom skin's CustomReg.xml: a template the skin already has (the skin's wins) and one
# of its own.
CUSTOM_TEMPLATES = """<CustomReg>
  <title_bar height="99"/>
  <status_bar height="28" caption="状态"/>
</CustomReg>
"""

# Window files of later tests: name -> function(code) -> XML text.
WINDOW_FILES = {}


def add_window_file(name, make):
    WINDOW_FILES[name] = make


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def colorref(colour):
    """A colour as the decimal COLORREF that skins write (0x00BBGGRR)."""
    r, g, b = colour[:3]
    return r | g << 8 | b << 16


# Controllers.xml: the controllers' picture (uikit/core/tests/ControllersWindow.cpp). Each child
# of the root is one thing drawn, in document order, at its x, y, width and height:
#   fill         FCController_Fill with FCController_Border (a one-pixel frame when border="1")
#   label        FCController_Text in FCController_Font
#   state_image  the state (0 normal, 1 hover, 2 pressed) of a three-state strip, cut, 1:1
#   button       that state composed as nine parts at the size, its text centred in its colour
#   frame        FCController_Image9Part composed at the size
#   scheme       the image recoloured under FCColorScheme_BasicAdjust(hue, saturation,
#                brightness, contrast), 1:1
# Elements with a "check" attribute are compared with their expected pixels by the test.
CONTROLLERS_SIZE = (848, 572)
# The schemes of the picture: (hue, saturation, brightness, contrast, Chinese, English caption).
CONTROLLERS_SCHEMES = [(100, 100, 100, 100, "原色", "Original"), (150, 100, 100, 100, "色相 150", "Hue 150"),
                       (100, 0, 100, 100, "饱和度 0", "Saturation 0"),
                       (100, 100, 100, 150, "对比度 150", "Contrast 150")]


def controllers_window(code):
    zh = code == 2052
    items = []

    def add(tag, **attributes):
        items.append((tag, attributes))

    def panel(x, y, width, height):
        add("fill", x=x, y=y, width=width, height=height, filltype=1, fillvalue=colorref(WHITE), border=1,
            color_lt=colorref(HAIRLINE), color_rb=colorref(HAIRLINE))

    def caption(x, y, chinese, english, width=376, colour=TEXT, **font):
        add("label", x=x, y=y, width=width, height=20, text=chinese if zh else english, txt_color=colorref(colour),
            txt_v_align=4, **font)

    def note(x, y, width, chinese, english):
        caption(x, y, chinese, english, width=width, colour=(0x6B, 0x74, 0x80), txt_h_align=1)

    width, height = CONTROLLERS_SIZE
    add("fill", x=0, y=0, width=width, height=height, filltype=1, fillvalue=colorref(GROUND))
    add("fill", x=0, y=0, width=width, height=40, filltype=1, fillvalue=colorref(BRAND))
    caption(16, 10, "控制器外观", "Controllers", width=400, colour=WHITE, font_px=16, font_weight=700)

    # Three-state strips: the cut states at their size, the 91-pixel strip that is not cut, and
    # the states composed as buttons.
    panel(16, 56, 400, 140)
    caption(28, 62, "三态图：按状态切分", "Three-state strip, cut by state")
    for state, (chinese, english) in enumerate([("正常", "normal"), ("悬停", "hover"), ("按下", "pressed")]):
        add("state_image", x=28 + state * 50, y=92, width=30, height=20, state=state,
            three_state_bk="images/strip3.bmp", check=1)
        note(18 + state * 50, 114, 50, chinese, english)
        add("button", x=28 + state * 124, y=148, width=112, height=32, state=state, three_state_bk="images/strip3.bmp",
            img9part_left=4, img9part_right=4, img9part_top=4, img9part_bottom=4, text="立即扫描" if zh else "Scan",
            txt_h_align=1, txt_v_align=4, txt_cr_normal=colorref(WHITE), txt_cr_hover=colorref(WHITE),
            txt_cr_click=colorref((0xDC, 0xE8, 0xF8)), check=1)
    add("fill", x=190, y=88, width=200, height=28, filltype=0, border=1, color_lt=colorref(HAIRLINE),
        color_rb=colorref(HAIRLINE))
    add("state_image", x=191, y=89, width=198, height=26, state=0, three_state_bk="images/strip3_91.bmp", check=1)
    note(190, 118, 200, "91 像素宽：不切分", "91 pixels wide: not cut")

    # Nine parts of the patterned frame, stretched and tiled at three sizes.
    panel(16, 208, 400, 352)
    margins = dict(img9part_left=PATTERN_MARGIN, img9part_right=PATTERN_MARGIN, img9part_top=PATTERN_MARGIN,
                   img9part_bottom=PATTERN_MARGIN)
    for row, (tile, chinese, english) in enumerate([(0, "九宫格：拉伸", "Nine parts, stretched"),
                                                     (1, "九宫格：平铺", "Nine parts, tiled")]):
        top = 214 + row * 172
        caption(28, top, chinese, english)
        for left, (w, h) in zip((28, 112, 236), ((72, 40), (112, 80), (168, 128))):
            add("frame", x=left, y=top + 26, width=w, height=h, image="images/frame9_pattern.bmp",
                img9part_tile=tile, check=1, **margins)

    # Fills by type.
    panel(432, 56, 400, 140)
    caption(444, 62, "填充", "Fills")
    add("fill", x=444, y=92, width=96, height=48, filltype=1, fillvalue=colorref(SAFE), check=1)
    add("fill", x=556, y=92, width=48, height=48, filltype=2, fillvalue="images/logo.bmp", check=1)
    add("fill", x=620, y=104, width=24, height=24, filltype=2, fillvalue="images/badge32.bmp", check=1)
    add("fill", x=660, y=92, width=96, height=48, filltype=3, fillvalue=colorref(DANGER), border=1,
        color_lt=colorref(HAIRLINE), color_rb=colorref(HAIRLINE), check=1)
    for left, w, chinese, english in ((444, 96, "颜色", "colour"), (556, 48, "图像", "image"),
                                      (604, 56, "Alpha", "alpha"), (660, 96, "类型 3：无", "type 3: none")):
        note(left, 146, w, chinese, english)

    # Texts in the three alignments, in the skin's font, and a bold one.
    panel(432, 208, 400, 352)
    caption(444, 214, "文字：三种对齐，皮肤字体", "Text in three alignments, the skin's font")
    for row, (align, chinese, english) in enumerate([(0, "左对齐", "Left"), (1, "居中对齐", "Centred"),
                                                      (2, "右对齐", "Right")]):
        top = 244 + row * 40
        add("fill", x=444, y=top, width=376, height=32, filltype=1, fillvalue=colorref(GROUND), border=1,
            color_lt=colorref(HAIRLINE), color_rb=colorref(HAIRLINE))
        add("label", x=452, y=top, width=360, height=32, text=chinese if zh else english, txt_h_align=align,
            txt_v_align=4, txt_color=colorref(TEXT), check="align")
    caption(444, 370, "粗体 16 像素", "Bold, 16 pixels", colour=BRAND, font_px=16, font_weight=700)
    add("label", x=444, y=398, width=252, height=48, txt_color=colorref(TEXT),
        text=("两行以上的文字：\n第二行较长，宽度不够时在字词之间换行，不设垂直对齐" if zh else
              "Text of several lines:\nthe second one is longer and wraps between words"))

    # One image under four colour schemes.
    caption(444, 452, "配色方案", "Colour schemes")
    for index, (hue, saturation, brightness, contrast, chinese, english) in enumerate(CONTROLLERS_SCHEMES):
        left = 444 + (index % 2) * 192
        top = 478 + (index // 2) * 40
        add("scheme", x=left, y=top, width=80, height=32, image="images/palette.bmp", hue=hue,
            saturation=saturation, brightness=brightness, contrast=contrast, check=1)
        caption(left + 86, top, chinese, english, width=104, colour=(0x6B, 0x74, 0x80))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<controllers width="{width}" height="{height}">']
    for tag, attributes in items:
        text = " ".join(f'{key}="{xml_escape(str(value))}"'.replace("\n", "&#10;") for key, value in attributes.items())
        lines.append(f"  <{tag} {text}/>")
    return "\n".join(lines + ["</controllers>", ""])


def all_strings(code):
    """The language table of the sample skin: STRINGS and the window files' texts."""
    return {**STRINGS[code], **TEST_STRINGS[code]}


def language_list(key, languages=LANGUAGES, extra=""):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<LanguageList>"]
    for code, folder, name, lang_name in languages:
        lines.append(f'  <Language key="{key}" code="{code}" file="{folder}" name="{xml_escape(name)}" '
                     f'lang_name="{xml_escape(lang_name)}" font_name="宋体" font_px="12"/>')
    lines.append(extra + "</LanguageList>\n")
    return "\n".join(lines).encode("utf-8")


def language_strings(strings, declaration='<?xml version="1.0" encoding="UTF-8"?>\n'):
    """The table as text: "value" attributes, element text for TEXT_FORM_IDS, and the edge
    entries the parser must handle (value over text, no id, a repeated id)."""
    lines = [declaration + "<LanguageString>"]
    for key, value in strings.items():
        if key in TEXT_FORM_IDS:
            lines.append(f'  <String id="{key}">{xml_escape(value)}</String>')
        else:
            lines.append(f'  <String id="{key}" value="{xml_escape(value)}"/>')
    lines.append('  <String id="Edge.Both" value="属性">正文</String>')
    lines.append('  <String value="无键"/>')
    lines.append('  <String id="Edge.Repeated" value="第一"/>')
    lines.append('  <String id="Edge.Repeated" value="第二"/>')
    lines.append("</LanguageString>\n")
    return "\n".join(lines)


add_window_file("Controllers.xml", controllers_window)


# Test.xml: the skinned dialog of the toolkit's window tests (uikit/items/tests), 480 x 320 at
# (120, 96), with every use_* switch: the header band (a caption panel with the logo and the
# title, the minimise and close glyphs), a white card with two labelled edits and a status
# row, and two action_button template instances, the second with its face bound to the
# secondary look. The texts are the dialog's ("#" keys it sets); TestVariant.xml has the same
# ids with control 1002 a static instead of an edit. TEST_DIALOG names what the tests check.
TEST_DIALOG = {
    "size": (480, 320), "origin": (120, 96), "min": (480, 320),
    # dialog controls (ctrl_id)
    "edit_name": 1001, "edit_path": 1002, "label_name": 1003, "label_path": 1004, "status_text": 1005,
    "title": 1006, "start_label": 1007, "cancel_label": 1008,
    # items (id): the caption panel and its logo, the glyphs, the status row and its badge, the buttons
    "caption": 10, "logo": 11, "minimize": 20, "close": 21, "status": 30, "badge": 31, "start": 40, "cancel": 41,
}
TEST_STRINGS = {
    2052: {"Test.Title": "扫描设置", "Test.Label.Name": "任务名称", "Test.Label.Path": "扫描位置",
           "Test.Status": "实时防护已开启，病毒库已是最新", "Test.Button.Start": "开始扫描", "Test.Button.Cancel": "取消"},
    1033: {"Test.Title": "Scan settings", "Test.Label.Name": "Task name", "Test.Label.Path": "Location",
           "Test.Status": "Real-time protection is on; the library is up to date", "Test.Button.Start": "Start scan",
           "Test.Button.Cancel": "Cancel"},
}


def element(tag, children=(), **attributes):
    text = " ".join(f'{key}="{xml_escape(str(value))}"' for key, value in attributes.items())
    head = f"<{tag} {text}" if text else f"<{tag}"
    if not children:
        return head + "/>"
    return head + ">" + "".join(children) + f"</{tag}>"


def dialog_frame(width, height, ids, zh):
    """The frame of a skinned dialog: the header band and the ground with round corners that
    the region follows, a caption panel that drags the window with the logo in it, and the
    minimise and close glyphs (items of the ids' "caption", "logo", "minimize", "close"), their
    tooltips in Chinese or English."""
    far, grow, bottom = dict(position_x_mode=0), dict(resize_x_mode=0), dict(position_y_mode=0)

    def image(x, y, w, h, name, **more):
        return element("panel", x=x, y=y, width=w, height=h, filltype=2, fillvalue=name, **more)

    def colour(x, y, w, h, rgb, **more):
        return element("panel", x=x, y=y, width=w, height=h, filltype=1, fillvalue=colorref(rgb), **more)

    return [
        image(0, 0, CORNER, CORNER, "images/corner_lt.bmp"),
        image(CORNER, 0, width - 2 * CORNER, HEADER_HEIGHT, "images/header_band.bmp", **grow),
        image(width - CORNER, 0, CORNER, CORNER, "images/corner_rt.bmp", **far),
        image(0, CORNER, CORNER, HEADER_HEIGHT - CORNER, "images/header_band_lower.bmp"),
        image(width - CORNER, CORNER, CORNER, HEADER_HEIGHT - CORNER, "images/header_band_lower.bmp", **far),
        colour(0, HEADER_HEIGHT, width, height - HEADER_HEIGHT - CORNER, GROUND, resize_y_mode=0, **grow),
        image(0, height - CORNER, CORNER, CORNER, "images/corner_lb.bmp", **bottom),
        colour(CORNER, height - CORNER, width - 2 * CORNER, CORNER, GROUND, **bottom, **grow),
        image(width - CORNER, height - CORNER, CORNER, CORNER, "images/corner_rb.bmp", **bottom, **far),
        element("panel", [image(16, 8, 24, 24, "images/glyph_logo.bmp", id=ids["logo"])], x=0, y=0, width=width - 80,
                height=HEADER_HEIGHT, filltype=0, hittest=1, id=ids["caption"], **grow),
        image(width - 68, 8, 24, 24, "images/glyph_minimize.bmp", id=ids["minimize"], event="minimize", cursor=1,
              tooltip="最小化" if zh else "Minimise", **far),
        image(width - 36, 8, 24, 24, "images/glyph_close.bmp", id=ids["close"], event="close", cursor=1,
              tooltip="关闭" if zh else "Close", **far),
    ]


def test_window(code, variant=False):
    zh = code == 2052
    d = TEST_DIALOG
    width, height = d["size"]
    far = dict(position_x_mode=0)
    grow = dict(resize_x_mode=0)

    def image(x, y, w, h, name, **more):
        return element("panel", x=x, y=y, width=w, height=h, filltype=2, fillvalue=name, **more)

    def colour(x, y, w, h, rgb, children=(), **more):
        return element("panel", children, x=x, y=y, width=w, height=h, filltype=1, fillvalue=colorref(rgb), **more)

    def control(ctrl_id, kind, x, y, w, h, **more):
        return element("win32_ctrl", ctrl_name=kind, ctrl_id=ctrl_id, x=x, y=y, width=w, height=h, **more)

    def label(ctrl_id, x, y, w, h, **more):
        return control(ctrl_id, "test_static", x, y, w, h, filltype=0, **more)

    def edit(ctrl_id, x, y, w, h):
        return control(ctrl_id, "test_edit", x, y, w, h, border=1, color_lt=colorref(HAIRLINE),
                       color_rb=colorref(HAIRLINE), filltype=1, fillvalue=colorref(WHITE), **grow)

    path_control = (label(d["edit_path"], 112, 58, 318, 24, **grow) if variant else
                    edit(d["edit_path"], 112, 59, 318, 22))
    card = colour(16, 56, width - 32, 184, HAIRLINE, resize_y_mode=0, **grow, children=[
        colour(1, 1, width - 34, 182, WHITE, resize_y_mode=0, **grow, children=[
            label(d["label_name"], 16, 18, 88, 24),
            edit(d["edit_name"], 112, 19, 318, 22),
            label(d["label_path"], 16, 58, 88, 24),
            path_control,
            colour(16, 100, 414, 1, HAIRLINE, **grow),
            colour(16, 118, 414, 48, SAFE_TINT, id=d["status"], event="status", **grow, children=[
                image(12, 12, 24, 24, "images/status_ok.bmp", id=d["badge"], event="badge", cursor=1,
                      tooltip="防护状态" if zh else "Protection status"),
                label(d["status_text"], 48, 12, 350, 24, **grow),
            ]),
        ]),
    ])
    bottom = dict(position_y_mode=0)
    children = dialog_frame(width, height, d, zh) + [
        label(d["title"], 48, 10, 300, 20, font_px=16, font_weight=700),
        card,
        # The buttons: two instances of the action_button template, the second with its face
        # bound to the secondary look, and their labels.
        element("action_button", x=width - 216, y=height - 52, id=d["start"], event="start", **far, **bottom),
        element("action_button", x=width - 112, y=height - 52, id=d["cancel"], event="cancel",
                face="images/button_secondary.bmp", **far, **bottom),
        label(d["start_label"], width - 216, height - 52, 96, 28, **far, **bottom),
        label(d["cancel_label"], width - 112, height - 52, 96, 28, **far, **bottom),
    ]
    ox, oy = d["origin"]
    mw, mh = d["min"]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + element(
        "mainframe", children, width=width, height=height, init_x=ox, init_y=oy, min_width=mw, min_height=mh,
        use_memdc=1, use_rgn=1, use_mouse=1, use_cursor=1, use_hittest=1, use_borderleft=0, use_bordertop=0,
        use_borderright=1, use_borderbottom=1) + "\n")


add_window_file("Test.xml", test_window)
add_window_file("TestVariant.xml", lambda code: test_window(code, variant=True))

# --- the leaf panel items ---------------------------------------------------------------------
# Pictures and icons of the status, progress, icon, three-state and image-list items
# (uikit/items/tests), and Items.xml, the window that shows them (items_window_test.py). Icons
# are .ico files of 16, 32 and 48 pixels (32-bit images with their AND masks); the test
# programs' own icon resource is written by `skingen.py icon OUT.ico`.

ICON_SIZES = (16, 32, 48)
# The shield icon in the skin (amber), its replacement in the custom entry C1 (green), an icon
# only the skin has (red), and the programs' resource icon (brand blue).
ITEM_ICON_COLOURS = {"skin": WARNING, "custom": SAFE, "alert": DANGER, "resource": BRAND}
# The animation strip: 4 frames of 30 x 30 on magenta (drawn transparent); frame k is a
# hairline ring whose quarter k (clockwise from the top right) is brand blue.
SPINNER_FRAME = 30
SPINNER_FRAMES = 4
MAGENTA = (0xFF, 0x00, 0xFF)
# A plain bar (exact fills) and a rounded one of the brand blue with 4-pixel margins.
BAR_PLAIN = SAFE
BAR_MARGIN = 4


def coverage(size, inside, samples=4):
    """Per pixel the share (0..1) of samples x samples points for which inside(u, v) holds,
    with u and v from 0 to 1 across the picture: antialiased shapes."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            hits = sum(inside((x + (i + 0.5) / samples) / size, (y + (j + 0.5) / samples) / size)
                       for i in range(samples) for j in range(samples))
            row.append(hits / (samples * samples))
        rows.append(row)
    return rows


def in_shield(u, v):
    if v < 0.08 or v > 0.94 or u < 0.14 or u > 0.86:
        return False
    if v <= 0.52:
        return True
    return abs(u - 0.5) <= 0.36 * (0.94 - v) / 0.42


def in_tick(u, v, width=0.075):
    """The white check mark: two strokes from (0.32, 0.50) to (0.45, 0.64) to (0.69, 0.36)."""
    def near(ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return (u - ax - t * dx) ** 2 + (v - ay - t * dy) ** 2 <= width * width
    return near(0.32, 0.50, 0.45, 0.64) or near(0.45, 0.64, 0.69, 0.36)


def in_exclamation(u, v):
    """The white exclamation mark of the alert icon: a bar and a dot."""
    return (abs(u - 0.5) <= 0.065 and 0.2 <= v <= 0.54) or (u - 0.5) ** 2 + (v - 0.68) ** 2 <= 0.07 ** 2


def shield_picture(size, colour, mark=in_tick):
    """A shield of `colour` with a white mark, antialiased, transparent around."""
    picture = Picture(size, size, (0, 0, 0, 0))
    shield, tick = coverage(size, in_shield), coverage(size, mark)
    for y in range(size):
        for x in range(size):
            a = shield[y][x]
            if a:
                t = tick[y][x] * a
                rgb = tuple(int(c * (1 - t) + 255 * t + 0.5) for c in colour)
                picture.pixels[y][x] = rgb + (int(a * 255 + 0.5),)
    return picture


def ico_bytes(pictures):
    """An .ico file of square 32-bit pictures, each with an AND mask of its transparent pixels."""
    entries = []
    for picture in pictures:
        size = picture.width
        xor = b"".join(bytes((b, g, r, a)) for row in reversed(picture.pixels) for r, g, b, a in row)
        stride = (size + 31) // 32 * 4
        mask = bytearray()
        for row in reversed(picture.pixels):
            bits = bytearray(stride)
            for x, pixel in enumerate(row):
                if pixel[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        entries.append((size, info + xor + bytes(mask)))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory, images = b"", b""
    for size, data in entries:
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    return head + directory + images


def shield_icon(colour, mark=in_tick):
    return ico_bytes([shield_picture(size, colour, mark) for size in ICON_SIZES])


def spinner_strip():
    size = SPINNER_FRAME
    picture = Picture(size * SPINNER_FRAMES, size, MAGENTA + (255,))
    centre = size / 2
    for frame in range(SPINNER_FRAMES):
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - centre, y + 0.5 - centre
                if 8 <= (dx * dx + dy * dy) ** 0.5 <= 13:
                    quarter = (0 if dy < 0 else 1) if dx >= 0 else (3 if dy < 0 else 2)
                    colour = BRAND if quarter == frame else HAIRLINE
                    picture.pixels[y][frame * size + x] = colour + (255,)
    return picture


def spinner_probe(quarter):
    """A point (x, y) of a frame that lies in the ring's quarter."""
    return [(23, 6), (23, 23), (6, 23), (6, 6)][quarter]


def rounded(width, height, radius, colour_at):
    """A 32-bit picture with rounded corners (antialiased alpha) and colour_at(x, y) inside."""
    picture = Picture(width, height, (0, 0, 0, 0))
    for y in range(height):
        for x in range(width):
            cx = min(max(x + 0.5, radius), width - radius)
            cy = min(max(y + 0.5, radius), height - radius)
            distance = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            a = max(0.0, min(1.0, radius + 0.5 - distance))
            if a:
                picture.pixels[y][x] = tuple(colour_at(x, y)) + (int(a * 255 + 0.5),)
    return picture


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor + 0.5))) for c in colour)


def bar_picture():
    """The rounded progress bar: brand blue, lighter at the top."""
    return rounded(16, 16, BAR_MARGIN, lambda x, y: shade(BRAND, 1.12 - 0.16 * y / 15))


def track_picture():
    """The track under the bars of Items.xml, at their size."""
    return rounded(248, 16, BAR_MARGIN, lambda x, y: HAIRLINE)


def button_strip(width=76, height=28):
    """Normal, hover and pressed buttons of 4-pixel corners side by side, 32-bit."""
    picture = Picture(width * 3, height, (0, 0, 0, 0))
    for index, colour in enumerate((BRAND, BRAND_HOVER, BRAND_PRESSED)):
        state = rounded(width, height, 4, lambda x, y: colour)
        for y in range(height):
            picture.pixels[y][index * width:(index + 1) * width] = state.pixels[y]
    return picture


PICTURES.update({
    "images/items/spinner.bmp": (spinner_strip, Picture.bmp),
    "images/items/bar_plain.bmp": (lambda: Picture(8, 8, BAR_PLAIN + (255,)), Picture.bmp),
    "images/items/bar.bmp": (bar_picture, lambda picture: picture.bmp(32)),
    "images/items/track.bmp": (track_picture, lambda picture: picture.bmp(32)),
    "images/items/button3.bmp": (button_strip, lambda picture: picture.bmp(32)),
})
# Files other than pictures: name -> bytes, in the skin and in the custom entry C1.
ITEM_FILES = {
    "images/items/shield.ico": lambda: shield_icon(ITEM_ICON_COLOURS["skin"]),
    "images/items/alert.ico": lambda: shield_icon(ITEM_ICON_COLOURS["alert"], in_exclamation),
}
CUSTOM_ITEM_FILES = {"images/items/shield.ico": lambda: shield_icon(ITEM_ICON_COLOURS["custom"])}
# The resource id of the test programs' icon.
RESOURCE_ICON_ID = 101

ITEMS_SIZE = (640, 432)
ITEMS_BUTTON_ID = 801
ITEMS_ANIMATION_ID = 900
ITEMS_LINK = (424, 96)  # in the frames' card


def items_window(code):
    """The leaf items on cards: status items switched to each value (their icons inside panels,
    as icons draw whatever their own "show" says), progress bars at 0, 50
    and 100, icons from the resource and the skin, three-state buttons in their three states,
    the animation's four frames, the animation itself and a link. The test program puts the buttons
    ITEMS_BUTTON_ID + 0, 1, 2 into their normal, hover and pressed states and draws the cards'
    captions over the tree."""
    white, ground, hairline = colorref(WHITE), colorref(GROUND), colorref(HAIRLINE)
    width, height = ITEMS_SIZE
    shields = "".join(
        f'    <panel x="{24 + 72 * n}" y="44" width="48" height="48" filltype="0">\n'
        f'      <status switch="protect" default="{value}">\n'
        f'        <case status="on"><panel width="48" height="48" filltype="0"><icon width="48" height="48" icontype="2" iconvalue="images/items/shield.ico" iconsize="48"/></panel></case>\n'
        f'        <case status="off,,paused"><panel width="48" height="48" filltype="0"><icon width="48" height="48" icontype="2" iconvalue="images/items/alert.ico" iconsize="48"/></panel></case>\n'
        f'      </status>\n    </panel>\n'
        for n, value in enumerate(("on", "off", "paused")))
    bars = "".join(
        f'    <panel x="24" y="{122 + 24 * n}" width="248" height="16" filltype="2" fillvalue="images/items/track.bmp">\n'
        f'      <progress width="248" height="16" image="images/items/bar.bmp" img9part_left="{BAR_MARGIN}" '
        f'img9part_right="{BAR_MARGIN}" img9part_top="{BAR_MARGIN}" img9part_bottom="{BAR_MARGIN}" text="%d%%" '
        f'txt_h_align="2" txt_v_align="4" txt_color="{white}" percent="{percent}"/>\n'
        f'    </panel>\n'
        for n, percent in enumerate((0, 50, 100)))
    buttons = "".join(
        f'    <panel_3state x="{24 + 86 * n}" y="128" width="76" height="28" three_state_bk="images/items/button3.bmp" '
        f'text="立即扫描" txt_cr_normal="{white}" txt_cr_hover="{white}" txt_cr_click="{colorref(HAIRLINE)}" '
        f'id="{ITEMS_BUTTON_ID + n}" cursor="1" event="scan"/>\n'
        for n in range(3))
    frames = "".join(
        f'    <panel_imglist x="{33 + 64 * n}" y="52" width="30" height="30" image="images/items/spinner.bmp" '
        f'img_number="{SPINNER_FRAMES}" img_index="{n}" img_crmask="{colorref(MAGENTA)}"/>\n'
        for n in range(SPINNER_FRAMES))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<mainframe width="{width}" height="{height}">
  <panel width="{width}" height="{height}" resize_x_mode="0" resize_y_mode="0" filltype="1" fillvalue="{ground}">
  <panel width="{width}" height="48" filltype="1" fillvalue="{colorref(BRAND)}"/>
  <panel x="16" y="64" width="296" height="200" filltype="1" fillvalue="{white}">
{shields}{bars}  </panel>
  <panel x="328" y="64" width="296" height="200" filltype="1" fillvalue="{white}">
    <icon x="32" y="52" width="32" height="32" iconvalue="{RESOURCE_ICON_ID}"/>
    <icon x="88" y="44" width="48" height="48" icontype="1" iconvalue="{RESOURCE_ICON_ID}" iconsize="48"/>
    <icon x="160" y="44" width="48" height="48" icontype="2" iconvalue="images/items/shield.ico" iconsize="48"/>
    <icon x="224" y="44" width="48" height="48" icontype="2" iconvalue="images/items/alert.ico" iconsize="48"/>
{buttons}  </panel>
  <panel x="16" y="280" width="608" height="136" filltype="1" fillvalue="{white}">
{frames}    <panel_imglist id="{ITEMS_ANIMATION_ID}" x="304" y="37" width="60" height="60" image="images/items/spinner.bmp"
                   img_number="{SPINNER_FRAMES}" img_crmask="{colorref(MAGENTA)}" img_timer="150"/>
    <link x="{ITEMS_LINK[0]}" y="{ITEMS_LINK[1]}" width="160" height="20" text="查看图像条的说明" event="url:https://example.com/"/>
  </panel>
  </panel>
</mainframe>
"""


add_window_file("Items.xml", items_window)

# Gallery.xml: every item element and control type of the toolkit in a skinned dialog
# (uikit/items/tests/GalleryWindow.cpp), 880 x 700 at (72, 20), in five white cards on the
# ground: the buttons as a table of types (rows) and states (normal, checked, disabled); the
# text items, the statics, the progress controls and items, the image lists; the column header
# over two rows and the tab control; the edits and the combo box; the status items, the icons
# and the three-state items. The window program fills what a skin cannot (columns, tabs, list
# entries, positions, check and enabled states, switch values, item states) by the ids and
# names of GALLERY.
GALLERY = {
    "size": (880, 700), "origin": (72, 20),
    "caption": 10, "logo": 11, "minimize": 20, "close": 21,
    # the button table: id = buttons + 10 x row + column
    "buttons": 2000, "button_rows": 6, "button_columns": 3,
    "header": 2100, "tab": 2110, "edit": 2120, "edit_lines": 2121, "combo": 2122, "static": 2130,
    "staticex": 2131, "progress": (2140, 2141, 2142), "imglist": 2150,
    # items (id): the three-state items; the status items' switches, one per value shown
    "three_state": 3000, "switches": ("gallery_guard_0", "gallery_guard_1", "gallery_guard_2"),
}
GALLERY_SWITCH_VALUES = ("on", "off", "paused")
GALLERY_PROGRESS = (0, 50, 100)
SECONDARY_TEXT = (0x6B, 0x74, 0x80)


def gallery_window(code):
    zh = code == 2052
    g = GALLERY
    width, height = g["size"]

    def tr(chinese, english):
        return chinese if zh else english

    def colour(x, y, w, h, rgb, children=(), **more):
        return element("panel", children, x=x, y=y, width=w, height=h, filltype=1, fillvalue=colorref(rgb), **more)

    def text(x, y, w, h, chinese, english, rgb=TEXT, **more):
        return element("string_item", x=x, y=y, width=w, height=h, text=tr(chinese, english), txt_color=colorref(rgb),
                       txt_v_align=4, **more)

    def control(ctrl_id, kind, x, y, w, h, **more):
        return element("win32_ctrl", ctrl_name=kind, ctrl_id=ctrl_id, x=x, y=y, width=w, height=h, **more)

    def card(x, y, w, h, chinese, english, children):
        return colour(x, y, w, h, HAIRLINE, children=[colour(1, 1, w - 2, h - 2, WHITE, children=[
            text(15, 11, w - 32, 22, chinese, english, font_px=14, font_weight=700)] + children)])

    def framed_edit(ctrl_id, x, y, w, h, **more):
        """An edit inset in a hairline frame of its own (the edit itself has no frame)."""
        return [colour(x, y, w, h, HAIRLINE), colour(x + 1, y + 1, w - 2, h - 2, WHITE),
                control(ctrl_id, "edit", x + 7, y + 6, w - 14, h - 12, filltype=1, fillvalue=colorref(WHITE),
                        txt_color=colorref(TEXT), **more)]

    margins = lambda m: dict(img9part_left=m, img9part_top=m, img9part_right=m, img9part_bottom=m)
    brand_text = dict(txt_cr_normal=colorref(BRAND), txt_cr_hover=colorref(BRAND_HOVER),
                      txt_cr_click=colorref(BRAND_PRESSED))
    plain_text = dict(txt_cr_normal=colorref(TEXT), txt_cr_hover=colorref(BRAND), txt_cr_click=colorref(BRAND_PRESSED))
    # The rows of the button table: caption, type, attributes.
    rows = [
        (("主要按钮", "Primary"), "button_3image",
         dict(three_state_bk="images/ctrl/button_primary.png", text=tr("立即扫描", "Scan now"), txt_h_align=1,
              txt_cr_normal=colorref(WHITE), txt_cr_hover=colorref(WHITE), txt_cr_click=colorref(WHITE),
              filltype=0, **margins(BUTTON_MARGIN))),
        (("次要按钮", "Secondary"), "button_3image",
         dict(three_state_bk="images/ctrl/button_secondary.png", text=tr("取消", "Cancel"), txt_h_align=1,
              filltype=0, **plain_text, **margins(BUTTON_MARGIN))),
        (("链接按钮", "Link"), "button_hyperlink",
         dict(three_state_bk="images/ctrl/link.png", text=tr("查看详情", "Details"), txt_h_align=0, filltype=0,
              font_underline=1, **brand_text)),
        (("复选框", "Check box"), "button_check",
         dict(three_state_bk="images/ctrl/check_box.png", image="images/ctrl/check_mark.png",
              text=tr("自动更新", "Update"), filltype=0, **plain_text)),
        (("单选按钮", "Radio"), "button_radio",
         dict(three_state_bk="images/ctrl/radio_box.png", image="images/ctrl/radio_mark.png",
              text=tr("快速扫描", "Quick"), filltype=0, **plain_text)),
        (("基础按钮", "Base"), "button",
         dict(filltype=2, fillvalue="images/button_secondary.bmp", tooltip=tr("无文字的基础按钮", "A bare button"))),
    ]
    columns = [("正常", "Normal"), ("已选中", "Checked"), ("已禁用", "Disabled")]
    buttons = [text(120 + c * 96, 40, 88, 20, *caption, SECONDARY_TEXT, txt_h_align=1) for c, caption in enumerate(columns)]
    for r, (caption, kind, attributes) in enumerate(rows):
        y = 64 + r * 32
        buttons.append(text(16, y, 96, 28, *caption))
        for c in range(len(columns)):
            extra = dict(group=1) if kind == "button_radio" and c == 0 else {}
            buttons.append(control(g["buttons"] + 10 * r + c, kind, 120 + c * 96, y, 88, 28, **attributes, **extra))

    bar = dict(filltype=1, fillvalue=colorref(HAIRLINE), image="images/ctrl/progress.png", **margins(PROGRESS_MARGIN))
    display = [
        text(16, 36, 232, 20, "string_item：普通文字，左对齐", "string_item: plain text, left aligned"),
        text(256, 36, 36, 20, "link：", "link:", SECONDARY_TEXT),
        # Fitted to its text (16 pixels high), 2 pixels down puts it on the label's line.
        element("link", x=292, y=38, width=112, height=18, text=tr("查看隔离区", "Quarantine"), auto_fit=1),
        element("string_item_ex", [tr(
            "<![CDATA[<b>string_item_ex：</b>实时防护 <font color=#2E9E5B>已开启</font>，病毒库已是最新<br>"
            "已扫描 <b>12,345</b> 个文件，发现 <font color=#D93A3A><b>2</b></font> 个威胁]]>",
            "<![CDATA[<b>string_item_ex:</b> protection <font color=#2E9E5B>on</font>, library up to date<br>"
            "<b>12,345</b> files scanned, <font color=#D93A3A><b>2</b></font> threats found]]>")],
            x=16, y=58, width=388, height=40, font_px=12, linespacing=20),
        control(g["static"], "static", 16, 102, 388, 20, txt_color=colorref(SECONDARY_TEXT), txt_v_align=4,
                text=tr("static：上次扫描于 2026-12-27 03:58，用时 4 分钟", "static: last scan 2026-12-27 03:58, 4 minutes")),
        control(g["staticex"], "staticex", 16, 124, 388, 40, linespace=20, text=tr(
            "<b>staticex：</b><font color=#E8A33D>需要注意</font>，有 1 项防护未开启<br>"
            "<right><font color=#1E6FD9>立即开启全部防护</font></right>",
            "<b>staticex:</b> <font color=#E8A33D>attention</font>, one guard is off<br>"
            "<right><font color=#1E6FD9>Turn every guard on</font></right>")),
    ]
    display += [text(64, 172, 160, 20, "progress 控件", "progress control", SECONDARY_TEXT),
                text(240, 172, 164, 20, "progress 面板项", "progress item", SECONDARY_TEXT)]
    for index, position in enumerate(GALLERY_PROGRESS):
        y = 194 + index * 24
        display.append(text(16, y, 40, 20, f"{position}%", f"{position}%", SECONDARY_TEXT))
        display.append(control(g["progress"][index], "progress", 64, y + 4, 160, 12, **bar))
        display.append(element("panel", [element(
            "progress", width=164, height=16, image="images/items/bar.bmp", text="%d%%", txt_h_align=1,
            txt_v_align=4, txt_color=colorref(WHITE if position >= 50 else TEXT), percent=position,
            **margins(BAR_MARGIN))], x=240, y=y + 2, width=164, height=16, filltype=1,
            fillvalue=colorref(HAIRLINE)))
    strip = dict(image="images/items/spinner.bmp", img_number=SPINNER_FRAMES, img_crmask=colorref(MAGENTA))
    display.append(text(16, 270, 388, 20, "panel_imglist：第 0 至 3 帧与动画；imglist 控件：动画",
                        "panel_imglist: frames 0 to 3 and the animation; imglist control: animated",
                        SECONDARY_TEXT))
    for frame in range(SPINNER_FRAMES):
        display.append(element("panel_imglist", x=16 + 40 * frame, y=292, width=SPINNER_FRAME, height=SPINNER_FRAME,
                               img_index=frame, **strip))
    display += [element("panel_imglist", x=192, y=292, width=SPINNER_FRAME, height=SPINNER_FRAME, img_timer=150,
                        **strip),
                control(g["imglist"], "imglist", 248, 292, SPINNER_FRAME, SPINNER_FRAME, img_timer=150, **strip)]

    header_rows = [("eicar.com", "EICAR-Test-File", ("已隔离", "Quarantined")),
                   ("setup_crack.exe", "Trojan.Generic.1234", ("已删除", "Deleted"))]
    lists = [control(g["header"], "header_3image", 16, 40, 388, 28, three_state_bk="images/ctrl/header.bmp",
                     **margins(2), **plain_text)]
    for index, (name, threat, outcome) in enumerate(header_rows):
        y = 72 + index * 28
        if index % 2:
            lists.append(colour(16, y, 388, 28, GROUND))
        lists += [text(24, y, 152, 28, name, name), text(176, y, 120, 28, threat, threat, DANGER),
                  text(296, y, 100, 28, *outcome, SAFE)]
    lists += [control(g["tab"], "tab_3image", 16, 136, 388, 116, three_state_bk="images/ctrl/tab.png",
                      **margins(6), border=1, color_lt=colorref(HAIRLINE), color_rb=colorref(HAIRLINE),
                      txt_cr_normal=colorref(SECONDARY_TEXT), txt_cr_hover=colorref(BRAND), txt_cr_click=colorref(BRAND)),
              text(32, 180, 356, 20, "扫描压缩包内的文件", "Scan inside archives"),
              text(32, 202, 356, 20, "发现病毒时自动处理", "Handle threats automatically"),
              text(32, 224, 356, 20, "tab_3image：选中项为按下的样子", "tab_3image: the selected tab looks pressed",
                   SECONDARY_TEXT)]

    inputs = [text(16, 40, 88, 28, "扫描位置", "Location")] + framed_edit(g["edit"], 112, 40, 292, 28)
    inputs += [text(16, 76, 88, 28, "备注", "Notes")] + framed_edit(g["edit_lines"], 112, 76, 292, 60, singleline=0)
    inputs += [text(16, 144, 88, 28, "扫描方式", "Scan type"),
               control(g["combo"], "uis_combobox", 112, 145, 292, 200, type=3,
                       three_state_bk="images/ctrl/combo_button.bmp", color_lt=colorref(HAIRLINE),
                       color_rb=colorref(HAIRLINE))]

    # The status items (each its own switch, set by the program), the icons, the three-state items.
    # An icon draws whatever its own "show" says: each case hides a panel around its icon.
    def case(values, name):
        return element("case", [element("panel", [element("icon", width=48, height=48, icontype=2, iconvalue=name,
                                                          iconsize=48)], width=48, height=48, filltype=0)],
                       status=values)
    cases = [case("on", "images/items/shield.ico"), case("off,,paused", "images/items/alert.ico")]
    items = [element("panel", [element("status", cases, switch=name, default="on")], x=16 + 56 * n, y=40,
                     width=48, height=48, filltype=0) for n, name in enumerate(g["switches"])]
    items += [element("icon", x=200, y=40, width=48, height=48, icontype=1, iconvalue=RESOURCE_ICON_ID, iconsize=48),
              element("icon", x=256, y=48, width=32, height=32, icontype=2, iconvalue="images/items/shield.ico"),
              text(300, 44, 104, 20, "status：三个值", "status: 3 values", SECONDARY_TEXT),
              text(300, 64, 104, 20, "icon：两种来源", "icon: 2 sources", SECONDARY_TEXT)]
    for n in range(3):
        items.append(element("panel_3state", x=16 + 88 * n, y=100, width=76, height=28,
                             three_state_bk="images/items/button3.bmp", text=tr("立即扫描", "Scan"), txt_cr_normal=colorref(WHITE),
                             txt_cr_hover=colorref(WHITE), txt_cr_click=colorref(HAIRLINE), id=g["three_state"] + n,
                             cursor=1, event="scan"))
    items += [text(280, 96, 124, 18, "panel_3state", "panel_3state", SECONDARY_TEXT),
              text(280, 114, 124, 18, "正常、悬停、按下", "normal, hover, pressed", SECONDARY_TEXT)]

    children = dialog_frame(width, height, g, zh) + [
        text(48, 10, 400, 20, "控件一览", "Control gallery", WHITE, font_px=16, font_weight=700, color_scheme=0),
        card(16, 56, 420, 268, "按钮", "Buttons", buttons),
        card(16, 340, 420, 344, "文字、进度与动画", "Texts, progress and animation", display),
        card(444, 56, 420, 268, "列表头与选项卡", "Header and tabs", lists),
        card(444, 340, 420, 188, "输入", "Input", inputs),
        card(444, 544, 420, 140, "状态、图标与三态项", "Status, icons and three-state items", items),
    ]
    ox, oy = g["origin"]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + element(
        "mainframe", children, width=width, height=height, init_x=ox, init_y=oy, use_memdc=1, use_rgn=1,
        use_mouse=1, use_cursor=1, use_hittest=1) + "\n")


add_window_file("Gallery.xml", gallery_window)


# --- skins as files ---------------------------------------------------------------------------


class Files(dict):
    """Relative name ("/" separated) -> bytes."""

    def write_folder(self, folder):
        for name, data in self.items():
            path = os.path.join(folder, *name.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)

    def write_zip(self, path, ansi_names=()):
        """Deflated entries; names in `ansi_names` are stored as GBK bytes (no UTF-8 flag), as
        a Chinese system's packer stores them."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
            for name, data in self.items():
                info = _GbkZipInfo(name) if name in ansi_names else zipfile.ZipInfo(name)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                package.writestr(info, data)


class _GbkZipInfo(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits


def default_skin(key="Default"):
    files = Files()
    files["LanguageList.xml"] = language_list(
        key, extra=f'  <Language key="{key}" file="2052" name="没有代码"/>\n')
    for code, folder, _, _ in LANGUAGES:
        files[f"{folder}/LanguageString.xml"] = language_strings(all_strings(code)).encode("utf-8")
        files[f"{folder}/CustomReg.xml"] = ('<?xml version="1.0" encoding="UTF-8"?>\n' + TEMPLATES).encode("utf-8")
        for name, make in WINDOW_FILES.items():
            files[f"{folder}/{name}"] = make(code).encode("utf-8")
    # The Chinese table again: in GBK without a declaration, and in UTF-8 with a byte-order mark.
    files["2052/LanguageString.gbk.xml"] = language_strings(all_strings(2052), declaration="").encode("gbk")
    files["2052/LanguageString.bom.xml"] = b"\xef\xbb\xbf" + language_strings(all_strings(2052), declaration="").encode("utf-8")
    for name, (make, encode) in PICTURES.items():
        files[name] = encode(make())
    for name, make in ITEM_FILES.items():
        files[name] = make()
    return files


def custom_skin():
    """C1 completes every Default record (code 0): one string and one image replaced."""
    files = Files()
    files["LanguageList.xml"] = '<?xml version="1.0" encoding="UTF-8"?>\n<LanguageList>\n  <Language key="Default" code="0" file="c"/>\n</LanguageList>\n'.encode("utf-8")
    table = "".join(f'  <String id="{k}" value="{xml_escape(v)}"/>\n' for k, v in CUSTOM_STRINGS.items())
    files["c/LanguageString.xml"] = ('<?xml version="1.0" encoding="UTF-8"?>\n<LanguageString>\n' + table + "</LanguageString>\n").encode("utf-8")
    files["c/CustomReg.xml"] = ('<?xml version="1.0" encoding="UTF-8"?>\n' + CUSTOM_TEMPLATES).encode("utf-8")
    for name, make in CUSTOM_PICTURES.items():
        files[name] = make().bmp()
    for name, make in CUSTOM_ITEM_FILES.items():
        files[name] = make()
    return files


# --- list row templates -----------------------------------------------------------------------
# The rows of the skinned lists (uikit/items/tests/SkinnedList_test.cpp), added to CustomReg.xml:
#   listitem_sample  32 pixels high, its column items 1000, 2000 and 3000 laid out over the list
#                    control's three columns: a check box (event "check") of a three-state image
#                    (its "tristate" bound) under a status item that shows the tick for the row's
#                    "check" switch, the row's "name"; a dot of the bound colour "level_color"
#                    and the "level" switch's text (安全 / 可疑 / 威胁); the row's "detail" and a
#                    trust glyph whose event "level:safe" sets the row's switch. A click anywhere
#                    raises "select" (the root's event).
#   listitem_box     48 pixels high, for the list box: the dot, the name in bold and the detail
#                    under it.
LIST_ROW_HEIGHT = 32
LIST_BOX_ROW_HEIGHT = 48
LIST_LEVELS = (("safe", "安全", SAFE), ("risk", "可疑", WARNING), ("threat", "威胁", DANGER))
SECONDARY = (0x6B, 0x74, 0x80)


def check_strip():
    """Normal, hover and pressed check boxes, 16 x 16 each: a white box in a hairline frame, the
    frame brand blue on hover, a brand tint inside when pressed."""
    picture = Picture(48, 16, WHITE + (255,))
    for index, (frame, inside) in enumerate(((HAIRLINE, WHITE), (BRAND, WHITE), (BRAND, (0xDC, 0xE8, 0xF8)))):
        left = index * 16
        picture.fill(left + 1, 1, left + 15, 15, frame)
        picture.fill(left + 2, 2, left + 14, 14, inside)
    return picture


def tick_glyph(ground, size=16):
    """A tick in white on a square of `ground` with alpha 255, transparent corners."""
    picture = Picture(size, size, (0, 0, 0, 0))
    picture.fill(1, 1, size - 1, size - 1, ground)
    picture.fill(2, 0, size - 2, size, ground)
    picture.fill(0, 2, size, size - 2, ground)
    for step in range(4):  # the short stroke, down to the right
        picture.fill(4 + step, 7 + step, 6 + step, 9 + step, WHITE)
    for step in range(5):  # the long one, up to the right
        picture.fill(7 + step, 9 - step, 9 + step, 11 - step, WHITE)
    return picture


PICTURES["images/check3.bmp"] = (check_strip, Picture.bmp)
PICTURES["images/checked.png"] = (lambda: tick_glyph(BRAND), Picture.png)
PICTURES["images/trust.png"] = (lambda: tick_glyph(SAFE), Picture.png)


def list_templates():
    text = lambda colour, **more: " ".join(
        [f'txt_v_align="4" txt_color="{colorref(colour)}"'] + [f'{k}="{v}"' for k, v in more.items()])
    levels = "".join(f'<case status="{name}"><string_item x="0" y="0" width="64" height="{LIST_ROW_HEIGHT}" '
                     f'text="{caption}" {text(colour)}/></case>' for name, caption, colour in LIST_LEVELS)
    h = LIST_ROW_HEIGHT
    sample = (
        f'  <listitem_sample width="560" height="{h}" event="select">'
        f'<panel id="1000" x="0" y="0" width="240" height="{h}" filltype="0" resize_x_mode="1">'
        f'<panel id="1004" x="12" y="8" width="16" height="16" filltype="0" event="check">'
        f'<panel_3state id="1001" x="0" y="0" width="16" height="16" three_state_bk="images/check3.bmp"/>'
        f'<status x="0" y="0" width="16" height="16" switch="check" default="0"><case status=",0"/>'
        f'<case status="1"><panel x="0" y="0" width="16" height="16" filltype="2" fillvalue="images/checked.png"/></case>'
        f'</status></panel>'
        f'<string_item id="1003" x="38" y="0" width="196" height="{h}" resize_x_mode="0" {text(TEXT)}/></panel>'
        f'<panel id="2000" x="240" y="0" width="120" height="{h}" filltype="0" resize_x_mode="1">'
        f'<panel id="2001" x="12" y="12" width="8" height="8" filltype="1" fillvalue="{colorref(SAFE)}"/>'
        f'<status x="28" y="0" width="64" height="{h}" switch="level" default="safe">{levels}</status></panel>'
        f'<panel id="3000" x="360" y="0" width="200" height="{h}" filltype="0" resize_x_mode="1">'
        f'<string_item id="3001" x="12" y="0" width="156" height="{h}" resize_x_mode="0" {text(SECONDARY)}/>'
        f'<panel id="3002" x="176" y="8" width="16" height="16" position_x_mode="0" filltype="2" '
        f'fillvalue="images/trust.png" cursor="1" event="level:safe" tooltip="信任"/></panel>'
        f'<bind attrib="name" item_id="1003" item_attrib="text"/>'
        f'<bind attrib="detail" item_id="3001" item_attrib="text"/>'
        f'<bind attrib="tristate" item_id="1001" item_attrib="tristate"/>'
        f'<bind attrib="level_color" item_id="2001" item_attrib="fillcolor"/>'
        f'</listitem_sample>\n')
    h = LIST_BOX_ROW_HEIGHT
    box = (
        f'  <listitem_box width="360" height="{h}" resize_x_mode="0" event="select">'
        f'<panel id="1" x="16" y="20" width="8" height="8" filltype="1" fillvalue="{colorref(SAFE)}"/>'
        f'<string_item id="2" x="36" y="6" width="312" height="18" resize_x_mode="0" font_weight="700" {text(TEXT)}/>'
        f'<string_item id="3" x="36" y="24" width="312" height="18" resize_x_mode="0" {text(SECONDARY)}/>'
        f'<bind attrib="level_color" item_id="1" item_attrib="fillcolor"/>'
        f'<bind attrib="name" item_id="2" item_attrib="text"/>'
        f'<bind attrib="detail" item_id="3" item_attrib="text"/>'
        f'</listitem_box>\n')
    return sample + box


TEMPLATES = TEMPLATES.replace("</CustomReg>", list_templates() + "</CustomReg>")

# The skinned dialogs that hold the lists (SkinnedList.xml, SkinnedListBox.xml): the dialogs'
# frame with its header (LIST_WINDOW_ITEMS), the title in it, and the list (control 1231 of the test control factory's type) in a hairline frame. The
# list's element gives its fills: white, every other row a shade off, the selected and the
# hovered row in brand tints; the list control's rows are LIST_ROW_HEIGHT high.
LIST_WINDOWS = {
    "SkinnedList.xml": dict(size=(624, 472), origin=(40, 40), title=("扫描结果", "Scan results"), ctrl="listctrl",
                            item_height=LIST_ROW_HEIGHT),
    "SkinnedListBox.xml": dict(size=(424, 392), origin=(600, 40), title=("卸载其他安全软件", "Uninstall other products"),
                               ctrl="listbox", item_height=None),
}
LIST_ID = 1231
LIST_WINDOW_ITEMS = {"caption": 10, "logo": 11, "minimize": 20, "close": 21}
LIST_FILLS = {"1": WHITE, "2": (0xF7, 0xF9, 0xFC), "sel": (0xDC, 0xE8, 0xF8), "hover": (0xEE, 0xF4, 0xFC)}


def list_window(name, code):
    spec = LIST_WINDOWS[name]
    width, height = spec["size"]
    fills = {}
    for key, rgb in LIST_FILLS.items():
        fills[f"item_filltype_{key}"] = 1
        fills[f"item_fillvalue_{key}"] = colorref(rgb)
    if spec["item_height"]:
        fills["item_height"] = spec["item_height"]
    control = element("win32_ctrl", ctrl_name=spec["ctrl"], ctrl_id=LIST_ID, x=1, y=1, width=width - 34,
                      height=height - 74, resize_x_mode=0, resize_y_mode=0, filltype=1, fillvalue=colorref(WHITE),
                      item_enable_sel=1, item_enable_hover=1, **fills)
    frame = element("panel", [control], x=16, y=56, width=width - 32, height=height - 72, filltype=1,
                    fillvalue=colorref(HAIRLINE), resize_x_mode=0, resize_y_mode=0)
    zh = code == 2052
    title = element("string_item", x=48, y=10, width=width - 128, height=20, text=spec["title"][0 if zh else 1],
                    font_px=16, font_weight=700, txt_v_align=4, txt_color=colorref(WHITE), color_scheme=0)
    ox, oy = spec["origin"]
    children = dialog_frame(width, height, LIST_WINDOW_ITEMS, zh) + [title, frame]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + element(
        "mainframe", children, width=width, height=height, init_x=ox, init_y=oy, use_memdc=1, use_rgn=1, use_mouse=1,
        use_cursor=1, use_hittest=1) + "\n")


for _name in LIST_WINDOWS:
    add_window_file(_name, lambda code, name=_name: list_window(name, code))


# --- the sample tree --------------------------------------------------------------------------

# Folder names under OUT.
SAMPLES = """
full/skin/Default/      the sample skin as a folder (key Default, languages 2052 and 1033)
full/skin/Pack.uiz      the same as a package (key Pack), with images/扫描.bmp stored in GBK
                        and case/Entry.xml before case/ENTRY.xml
full/skin/Folder.uiz/   a folder whose name ends in .uiz (key FolderUiz)
full/skin/Caps.UIZ      a package with a capital extension (key Caps): never read
full/skin/Empty.uiz     0 bytes
full/skin/NoList/       a folder without LanguageList.xml
full/skin/Bad/          a malformed LanguageList.xml
full/custom/C1/         key Default, code 0, file "c": one string and one image replaced
single/skin/Default/    the sample skin alone, for the file-system order of the first record
xml/                    encoding cases of the attribute tree
damaged/                packages whose entry declares a size it does not hold (DAMAGED)
"""

# Encoding cases: file -> (bytes, code page the tree must find). The value of <t v="..."/>
# is always XML_CASE_TEXT.
XML_CASE_TEXT = "扫描设置"


def xml_cases():
    body = f'<r><t v="{XML_CASE_TEXT}">{XML_CASE_TEXT}</t></r>'
    return {
        "decl_utf8.xml": ('<?xml version="1.0" encoding="UTF-8"?>' + body).encode("utf-8"),
        "decl_utf8_lower.xml": ('<?xml version="1.0" encoding="utf8"?>' + body).encode("utf-8"),
        "decl_no_encoding.xml": ('<?xml version="1.0"?>' + body).encode("utf-8"),
        "bom.xml": b"\xef\xbb\xbf" + body.encode("utf-8"),
        "gbk_plain.xml": body.encode("gbk"),
        "gbk_declared.xml": ('<?xml version="1.0" encoding="GBK"?>' + body).encode("gbk"),
    }


# Packages with one entry, DAMAGED_ENTRY, whose declared uncompressed size (in both headers) is
# changed: above the loaders' 16 MiB cap, larger than the data, smaller than the data.
DAMAGED_ENTRY = "LanguageList.xml"
DAMAGED = {"huge.uiz": lambda size: 16 * 1024 * 1024 + 1, "long.uiz": lambda size: size + 10,
           "short.uiz": lambda size: size - 10}


def damaged_package(declare):
    data = language_list("Damaged")
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr(DAMAGED_ENTRY, data)
    package_bytes = bytearray(buffer.getvalue())
    size = struct.pack("<I", declare(len(data)))
    local = package_bytes.index(b"PK\x03\x04")
    central = package_bytes.index(b"PK\x01\x02")
    package_bytes[local + 22:local + 26] = size  # uncompressed size of the local header
    package_bytes[central + 24:central + 28] = size  # and of the central directory
    return bytes(package_bytes)


def write_samples(out):
    if os.path.isdir(out):
        shutil.rmtree(out)
    skin = os.path.join(out, "full", "skin")
    default_skin().write_folder(os.path.join(skin, "Default"))
    pack = default_skin("Pack")
    pack["images/扫描.bmp"] = three_state_strip(30, (DANGER, DANGER, DANGER)).bmp()
    # Two names that differ only in case: a lookup in any case finds the first one.
    pack["case/Entry.xml"] = b'<r v="first"/>'
    pack["case/ENTRY.xml"] = b'<r v="second"/>'
    pack.write_zip(os.path.join(skin, "Pack.uiz"), ansi_names={"images/扫描.bmp"})
    Files({"LanguageList.xml": language_list("FolderUiz", LANGUAGES[:1])}).write_folder(os.path.join(skin, "Folder.uiz"))
    Files({"LanguageList.xml": language_list("Caps")}).write_zip(os.path.join(skin, "Caps.UIZ"))
    open(os.path.join(skin, "Empty.uiz"), "wb").close()
    Files({"2052/LanguageString.xml": language_strings(STRINGS[2052]).encode("utf-8")}).write_folder(os.path.join(skin, "NoList"))
    Files({"LanguageList.xml": b'<LanguageList><Language key="Bad" code="2052" file="2052"></LanguageList>'}).write_folder(os.path.join(skin, "Bad"))
    custom_skin().write_folder(os.path.join(out, "full", "custom", "C1"))
    default_skin().write_folder(os.path.join(out, "single", "skin", "Default"))
    os.makedirs(os.path.join(out, "single", "custom"))
    Files(xml_cases()).write_folder(os.path.join(out, "xml"))
    Files({name: damaged_package(declare) for name, declare in DAMAGED.items()}).write_folder(os.path.join(out, "damaged"))


# --- the benchmark package --------------------------------------------------------------------

BENCH_IMAGES = 400
BENCH_WINDOWS = 60
BENCH_STRINGS = 5000


def bench_window(index, rng):
    items = []
    for item in range(rng.randint(20, 60)):
        items.append(f'  <panel id="{index * 100 + item}" x="{rng.randint(0, 600)}" y="{rng.randint(0, 400)}" '
                     f'width="{rng.randint(10, 200)}" height="{rng.randint(10, 60)}" filltype="2" '
                     f'fillvalue="images/b{rng.randrange(BENCH_IMAGES):03d}.bmp">\n'
                     f'    <string_item text="#Key.{rng.randrange(BENCH_STRINGS)}" txt_color="2041689"/>\n  </panel>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<mainframe width="780" height="540" use_memdc="1">\n'
            + "\n".join(items) + "\n</mainframe>\n")


def write_bench(out):
    """OUT/skin/Bench.uiz (key Bench, language 2052) with images of mixed sizes and bit depths,
    window files and a large language table; OUT/images.txt and OUT/windows.txt list the names."""
    if os.path.isdir(out):
        shutil.rmtree(out)
    rng = random.Random(18)
    files = Files()
    files["LanguageList.xml"] = language_list("Bench", LANGUAGES[:1])
    table = "".join(f'  <String id="Key.{n}" value="文本{n} 扫描设置"/>\n' for n in range(BENCH_STRINGS))
    files["2052/LanguageString.xml"] = ('<?xml version="1.0" encoding="UTF-8"?>\n<LanguageString>\n' + table + "</LanguageString>\n").encode("utf-8")
    images = []
    for n in range(BENCH_IMAGES):
        width, height = rng.choice([(16, 16), (24, 24), (48, 48), (90, 28), (120, 40), (200, 60), (300, 90)])
        picture = Picture(width, height)
        for band in range(4):
            colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256), 255)
            picture.fill(0, band * height // 4, width, (band + 1) * height // 4, colour)
        name = f"images/b{n:03d}.bmp"
        files[name] = picture.bmp(rng.choice((24, 32)))
        images.append(name)
    windows = []
    for n in range(BENCH_WINDOWS):
        name = f"window{n:02d}.xml"
        files[f"2052/{name}"] = bench_window(n, rng).encode("utf-8")
        windows.append(name)
    files.write_zip(os.path.join(out, "skin", "Bench.uiz"))
    os.makedirs(os.path.join(out, "custom"))
    with open(os.path.join(out, "images.txt"), "w") as listing:
        listing.write("\n".join(images) + "\n")
    with open(os.path.join(out, "windows.txt"), "w") as listing:
        listing.write("\n".join(windows) + "\n")


def write_resource_icon(path):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as out:
        out.write(shield_icon(ITEM_ICON_COLOURS["resource"]))


def main():
    commands = {"samples": write_samples, "bench": write_bench, "icon": write_resource_icon}
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()

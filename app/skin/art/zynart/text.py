"""Text as the programs draw it: the prefix maps the product's Chinese faces to WenQuanYi Micro
Hei, GDI emboldens it by one pixel for bold, and DT_VCENTER centres the font's cell height
(ascent + descent) in the rectangle. The mocks and the few images that carry words use this
module so that what is judged here matches what the windows will show."""

import functools
import os

from PIL import ImageDraw, ImageFont

from . import palette

FACE = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'


@functools.lru_cache(maxsize=None)
def font(size):
    if not os.path.exists(FACE):
        raise SystemExit('the Chinese UI face is missing: ' + FACE + ' (package fonts-wqy-microhei)')
    return ImageFont.truetype(FACE, size)


def width(s, size, bold=False):
    return int(round(font(size).getlength(s))) + (1 if bold else 0)


def cell_height(size):
    ascent, descent = font(size).getmetrics()
    return ascent + descent


def draw(image, x, y, s, size, colour, bold=False):
    """Draws s with the top of its cell at (x, y) onto an RGBA image."""
    d = ImageDraw.Draw(image)
    f = font(size)
    fill = palette.rgba(colour)
    d.text((x, y), s, font=f, fill=fill)
    if bold:
        d.text((x + 1, y), s, font=f, fill=fill)


def draw_in(image, box, s, size, colour, bold=False, align='left', pad=0):
    """DrawText with DT_SINGLELINE | DT_VCENTER and the given horizontal alignment in box."""
    x0, y0, x1, y1 = box
    w = width(s, size, bold)
    if align == 'center':
        x = x0 + (x1 - x0 - w) // 2
    elif align == 'right':
        x = x1 - pad - w
    else:
        x = x0 + pad
    y = y0 + (y1 - y0 - cell_height(size)) // 2
    draw(image, x, y, s, size, colour, bold)
    return x, y, w


def wrap(s, size, max_width, bold=False):
    """Breaks a Chinese text into lines no wider than max_width (any character may end a line,
    but closing punctuation stays with the character before it)."""
    closing = '，。、；：！？）》」』】,.;:!?)'
    lines, line = [], ''
    for ch in s:
        if line and width(line + ch, size, bold) > max_width and ch not in closing:
            lines.append(line)
            line = ch
        else:
            line += ch
    if line:
        lines.append(line)
    return lines

"""Window art: backgrounds with their header bands and rounded corners, the bands alone, the
detection tip, and the shield logo.

A window's region is made from the alpha of its background (pixels with alpha above 0 belong
to the window), so a background's corners are cut with a hard edge: the corner pixels are
either part of the window, drawn opaque in the colour of the edge, or fully transparent. The
one-pixel edge around the window is drawn as a darker shade of what lies under it, so it reads
on light and dark desktops."""

from . import glyphs, palette
from .layout import DIALOG_HEADER, MAIN_HEADER, STATUS_STRIP, TIP_BAND, WINDOW_RADIUS, Main
from .raster import Canvas

EDGE = (0, 0, 0, 46)           # the window's outer edge, laid over whatever is under it


def _hard_corners(image):
    """Makes every pixel either opaque or transparent (the window region is binary): pixels
    at least half covered become opaque, keeping their colour; the others vanish."""
    px = image.load()
    w, h = image.size
    for y in list(range(min(h, WINDOW_RADIUS + 1))) + list(range(max(0, h - WINDOW_RADIUS - 1), h)):
        for x in list(range(min(w, WINDOW_RADIUS + 1))) + list(range(max(0, w - WINDOW_RADIUS - 1), w)):
            r, g, b, a = px[x, y]
            if a == 0 or a == 255:
                continue
            if a >= 128:
                # the colour was mixed with transparency: undo the mix (straight alpha)
                px[x, y] = (r, g, b, 255)
            else:
                px[x, y] = (0, 0, 0, 0)
    return image


def _shape(c, w, h):
    """The window's outline: the edge as a rounded ring over the whole size."""
    c.rrect_ring((0, 0, w, h), WINDOW_RADIUS, 1, EDGE)


def band(c, box, top=palette.BRAND, bottom=palette.BRAND_DARK, rounded_top=True):
    corners = (rounded_top, rounded_top, False, False)
    c.gradient_rrect(box, WINDOW_RADIUS if rounded_top else 0, top, bottom, corners=corners)
    # a faint light line just inside the window's edge gives the band an edge on dark desktops
    c.hline(box[0] + WINDOW_RADIUS, box[2] - WINDOW_RADIUS, box[1] + (1 if rounded_top else 0),
            palette.rgba(palette.WHITE, 34))


def _watermark(c, w, band_h):
    """A large, faint shield at the band's right, cut by the band's edges."""
    pts = glyphs.shield_outline(w - 236, -64, 136, 146)
    clipped = [(x, min(max(y, 0), band_h)) for x, y in pts]
    c.polygon(clipped, palette.rgba(palette.WHITE, 12))


def main_background():
    w, h = Main.size
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), WINDOW_RADIUS, palette.GROUND)
    band(c, Main.header)
    _watermark(c, w, MAIN_HEADER)
    x0, y0, x1, y1 = Main.content
    c.rrect((x0, y0, x1, y1), WINDOW_RADIUS, palette.HAIRLINE)
    c.rrect((x0 + 1, y0 + 1, x1 - 1, y1 - 1), WINDOW_RADIUS - 1, palette.PANEL)
    c.hline(0, w, Main.status[1], palette.HAIRLINE)
    _shape(c, w, h)
    return _hard_corners(c.image())


def main_header():
    w = Main.size[0]
    c = Canvas(w, MAIN_HEADER)
    band(c, (0, 0, w, MAIN_HEADER))
    _watermark(c, w, MAIN_HEADER)
    c.rrect_ring((0, 0, w, MAIN_HEADER + WINDOW_RADIUS + 2), WINDOW_RADIUS, 1, EDGE)
    return _hard_corners(c.image())


def dialog_header_band(w=8):
    """The dialogs' 40-px band without corners, to be stretched across any width."""
    c = Canvas(w, DIALOG_HEADER)
    band(c, (0, 0, w, DIALOG_HEADER), rounded_top=False)
    return c.image()


def dialog_background(d):
    w, h = d.size
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), WINDOW_RADIUS, palette.PANEL)
    band(c, d.header)
    if d.footer:
        x0, y0, x1, y1 = d.footer_rect
        c.rrect((x0, y0, x1, y1), WINDOW_RADIUS, palette.GROUND, corners=(False, False, True, True))
        c.hline(0, w, y0, palette.HAIRLINE)
    _shape(c, w, h)
    return _hard_corners(c.image())


def tip_background(size, footer):
    w, h = size
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), WINDOW_RADIUS, palette.PANEL)
    band(c, (0, 0, w, TIP_BAND), palette.lighten(palette.DANGER, 0.06), palette.darken(palette.DANGER, 0.12))
    c.rrect((0, h - footer, w, h), WINDOW_RADIUS, palette.GROUND, corners=(False, False, True, True))
    c.hline(0, w, h - footer, palette.HAIRLINE)
    _shape(c, w, h)
    return _hard_corners(c.image())


def tip_band(w=300):
    c = Canvas(w, TIP_BAND)
    band(c, (0, 0, w, TIP_BAND), palette.lighten(palette.DANGER, 0.06), palette.darken(palette.DANGER, 0.12))
    return _hard_corners(c.image())


def status_strip(w=8):
    """The main window's status strip (stretchable): ground with a hairline on its top row."""
    c = Canvas(w, STATUS_STRIP, palette.GROUND)
    c.hline(0, w, 0, palette.HAIRLINE)
    return c.image()


# -- the logo -----------------------------------------------------------------------------------

def logo(size, on_brand):
    """The shield logo: white with a brand check on the brand-coloured bands (on_brand), else
    the brand shield with a white check."""
    c = Canvas(size, size)
    if on_brand:
        pts = glyphs.shield_outline(size * 0.13, size * 0.03, size * 0.74, size * 0.94)
        c.polygon(pts, palette.WHITE)
        p = glyphs.Pen(c, 0, 0, size)
        p.w = max(2.0, round(size / 11.0))
        p.line([(7.6, 12.3), (10.8, 15.4), (16.6, 9.2)], palette.BRAND, snap=False)
    else:
        glyphs.filled_shield(c, 0, 0, size, palette.BRAND, 'check', outline=size <= 32)
    return c.image()

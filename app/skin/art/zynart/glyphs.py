"""The product's vector glyphs. Each glyph is drawn on a 24-unit grid by a Pen that maps the
grid onto a square of any size and snaps points to whole pixels, so that 2-px strokes keep
crisp straight edges at 16, 24 and 48 px alike.

Outline glyphs take one colour and use a stroke of STROKE pixels; filled glyphs (status shields,
message-box signs) take the colour of their body and draw their mark in white."""

import math

from . import palette
from PIL import Image

from .raster import Canvas, vertical_gradient

STROKE = 2


class Pen:
    """Draws on a Canvas in grid units: (0, 0) .. (24, 24) covers size x size pixels at (x, y)."""

    def __init__(self, canvas, x, y, size, stroke=STROKE):
        self.c, self.x, self.y, self.size, self.w = canvas, x, y, size, stroke
        self.u = size / 24.0
        self.small = size <= 16       # glyphs drop details that 2-px strokes would fill in

    def px(self, v):
        """A grid length in pixels, unsnapped."""
        return v * self.u

    def pt(self, gx, gy, snap=True):
        x, y = self.x + gx * self.u, self.y + gy * self.u
        return (round(x), round(y)) if snap else (x, y)

    def line(self, points, colour, cap='round', close=False, snap=True):
        self.c.stroke([self.pt(x, y, snap) for x, y in points], self.w, colour, cap, close)

    def ring(self, gx, gy, gr, colour):
        """A stroked circle whose stroke is centred on radius gr."""
        cx, cy = self.pt(gx, gy)
        r = round(gr * self.u)
        self.c.ring(cx, cy, r + self.w / 2.0, self.w, colour)

    def arc(self, gx, gy, gr, start, end, colour, cap='round'):
        cx, cy = self.pt(gx, gy)
        self.c.arc(cx, cy, round(gr * self.u), start, end, self.w, colour, cap)

    def disc(self, gx, gy, gr, colour, snap=True):
        cx, cy = self.pt(gx, gy, snap)
        self.c.circle(cx, cy, gr * self.u, colour)

    def fill(self, points, colour, holes=(), snap=True, source=None):
        self.c.polygon([self.pt(x, y, snap) for x, y in points], colour, source,
                       [[self.pt(x, y, snap) for x, y in h] for h in holes])


# -- shapes shared by several glyphs ----------------------------------------------------------

def shield_outline(x0, y0, w, h, steps=14):
    """The shield as a polygon in the box (x0, y0, w, h): a peaked top, straight shoulders and
    sides, and a curved lower half that meets in a point."""
    def cubic(p0, p1, p2, p3, t):
        a = (1 - t) ** 3
        b = 3 * (1 - t) ** 2 * t
        c = 3 * (1 - t) * t * t
        d = t ** 3
        return (a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1])
    right = [(0.5, 0.0), (1.0, 0.16), (1.0, 0.47)]
    curve = [cubic((1.0, 0.47), (1.0, 0.76), (0.78, 0.91), (0.5, 1.0), i / steps) for i in range(1, steps + 1)]
    half = right + curve
    left = [(1.0 - x, y) for x, y in reversed(half[1:-1])]
    return [(x0 + x * w, y0 + y * h) for x, y in half + left]


# -- outline glyphs ---------------------------------------------------------------------------

def magnifier(p, colour):
    p.ring(10, 10, 6.5, colour)
    p.line([(15, 15), (20.5, 20.5)], colour)


def folder(p, colour):
    p.line([(3, 19), (3, 5), (9, 5), (11, 7.5), (21, 7.5), (21, 19)], colour, close=True)
    if not p.small:
        p.line([(3, 11), (21, 11)], colour)


def clock(p, colour):
    p.ring(12, 12, 9, colour)
    p.line([(12, 7), (12, 12), (15.5, 14.5)], colour)


def update(p, colour):
    """Two arrows chasing each other round a circle."""
    p.arc(12, 12, 8, 200, 330, colour)
    p.arc(12, 12, 8, 20, 150, colour)
    _arrow_head(p, 12, 12, 8, 330, colour)
    _arrow_head(p, 12, 12, 8, 150, colour)


def _arrow_head(p, gx, gy, gr, angle, colour):
    """A filled arrow head at the end of an arc running clockwise, at the given angle."""
    a = math.radians(angle)
    tip_x, tip_y = gx + gr * math.cos(a), gy + gr * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)           # direction of travel (clockwise)
    nx, ny = math.cos(a), math.sin(a)            # outwards
    s = 3.6
    pts = [(tip_x + tx * s * 0.9, tip_y + ty * s * 0.9),
           (tip_x + nx * s - tx * s * 0.35, tip_y + ny * s - ty * s * 0.35),
           (tip_x - nx * s - tx * s * 0.35, tip_y - ny * s - ty * s * 0.35)]
    p.fill(pts, colour, snap=False)


def box(p, colour):
    """The quarantine box: a lid over a crate with a handle slot."""
    p.line([(3, 4), (21, 4), (21, 9), (3, 9)], colour, close=True)
    p.line([(5, 9), (5, 20), (19, 20), (19, 9)], colour)
    if not p.small:
        p.line([(10, 13), (14, 13)], colour)


def gear(p, colour):
    """A gear with eight teeth, filled, with a round hole."""
    teeth = 8
    outer, inner = 10.0, 7.4
    pts = []
    for i in range(teeth * 4):
        a = math.radians(i * 360.0 / (teeth * 4) - 90 + 360.0 / (teeth * 8))
        r = outer if (i % 4) in (0, 1) else inner
        pts.append((12 + r * math.cos(a), 12 + r * math.sin(a)))
    hole = [(12 + 3.4 * math.cos(math.radians(d)), 12 + 3.4 * math.sin(math.radians(d))) for d in range(0, 360, 10)]
    p.fill(pts, colour, holes=[hole], snap=False)


def menu(p, colour):
    for y in (6, 12, 18):
        p.line([(4, y), (20, y)], colour)


def minimise(p, colour):
    p.line([(5, 13), (19, 13)], colour, cap='butt')


def close(p, colour):
    p.line([(6, 6), (18, 18)], colour, snap=False)
    p.line([(18, 6), (6, 18)], colour, snap=False)


def check(p, colour):
    p.line([(4.5, 12.5), (9.5, 17.5), (19.5, 7)], colour, snap=False)


def computer(p, colour):
    if p.small:
        p.line([(3, 3.5), (21, 3.5), (21, 15), (3, 15)], colour, close=True)
        p.line([(7.5, 19.5), (16.5, 19.5)], colour)
        return
    p.line([(3, 4), (21, 4), (21, 16), (3, 16)], colour, close=True)
    p.line([(12, 16), (12, 20)], colour)
    p.line([(7, 20), (17, 20)], colour)


def document(p, colour):
    p.line([(5, 3), (14, 3), (19, 8), (19, 21), (5, 21)], colour, close=True)
    p.line([(14, 3), (14, 8), (19, 8)], colour)


def bolt(p, colour):
    p.line([(13, 2.5), (5, 13.5), (12, 13.5), (11, 21.5), (19, 10.5), (12, 10.5)], colour, close=True, snap=False)


def shield(p, colour):
    p.line(shield_outline(4, 2.5, 16, 19), colour, close=True, snap=False)


def shield_check(p, colour):
    shield(p, colour)
    p.line([(8.5, 12), (11, 14.5), (15.5, 9.5)], colour, snap=False)


def restore(p, colour):
    """An arrow leaving a tray: a file going back to its place."""
    p.line([(4, 14), (4, 20), (20, 20), (20, 14)], colour)
    p.line([(12, 16), (12, 4)], colour)
    p.line([(7, 9), (12, 4), (17, 9)], colour)


def trash(p, colour):
    p.line([(4, 6), (20, 6)], colour)
    p.line([(9, 6), (9, 3), (15, 3), (15, 6)], colour)
    p.line([(6, 6), (7, 21), (17, 21), (18, 6)], colour)


def history(p, colour):
    """A list of lines with a clock beside them."""
    p.line([(3, 5), (13, 5)], colour)
    p.line([(3, 11), (9, 11)], colour)
    p.line([(3, 17), (8, 17)], colour)
    p.ring(16, 15, 5, colour)
    p.line([(16, 12.5), (16, 15), (18, 16)], colour, snap=False)


OUTLINE = {
    'magnifier': magnifier, 'folder': folder, 'clock': clock, 'update': update, 'box': box,
    'gear': gear, 'menu': menu, 'minimise': minimise, 'close': close, 'check': check,
    'computer': computer, 'file': document, 'bolt': bolt, 'shield': shield,
    'shield-check': shield_check, 'restore': restore, 'trash': trash, 'history': history,
}


# -- filled glyphs ----------------------------------------------------------------------------

def _mark(p, kind, colour, weight):
    """The white mark inside a filled sign or shield: check, cross, bar, exclamation, i, ?."""
    w = p.w
    p.w = weight
    if kind == 'check':
        p.line([(7.8, 12.2), (10.8, 15.2), (16.4, 9.2)], colour, snap=False)
    elif kind == 'cross':
        p.line([(8.8, 8.8), (15.2, 15.2)], colour, snap=False)
        p.line([(15.2, 8.8), (8.8, 15.2)], colour, snap=False)
    elif kind == 'bar':
        p.line([(8, 12), (16, 12)], colour, snap=False)
    elif kind == 'exclamation':
        p.line([(12, 7.5), (12, 13)], colour, snap=False)
        p.disc(12, 16.6, weight / p.u * 0.62, colour, snap=False)
    elif kind == 'info':
        p.disc(12, 7.6, weight / p.u * 0.62, colour, snap=False)
        p.line([(12, 11), (12, 17)], colour, snap=False)
    elif kind == 'question':
        p.arc(12, 9.4, 3.2, 180, 400, colour)
        a = math.radians(400)
        p.line([(12 + 3.2 * math.cos(a), 9.4 + 3.2 * math.sin(a)), (12, 13.6)], colour, snap=False)
        p.disc(12, 17, weight / p.u * 0.62, colour, snap=False)
    p.w = w


def filled_shield(canvas, x, y, size, body, mark, outline=True):
    """A shield filled with body (lighter at the top), with a white mark, on a size x size
    square at (x, y). The outline, a darker edge, keeps it readable on light grounds."""
    p = Pen(canvas, x, y, size)
    inset = 1.0 if size <= 16 else 1.4
    box = (x + size * 0.14, y + inset, size * 0.72, size - 2 * inset)
    grad = Image.new('RGBA', (canvas.w, canvas.h), (0, 0, 0, 0))
    grad.paste(vertical_gradient((canvas.w, int(size)), palette.lighten(body, 0.16), body), (0, int(y)))
    if outline:
        canvas.polygon(shield_outline(*box), palette.darken(body, 0.28))
        edge = 1.0
        box = (box[0] + edge, box[1] + edge, box[2] - 2 * edge, box[3] - 2.3 * edge)
    canvas.polygon(shield_outline(*box), source=grad)
    if mark:
        _mark(p, mark, palette.WHITE, max(2.0, round(size / 12.0)))


def filled_sign(canvas, x, y, size, kind):
    """The signs of the message box: info (brand disc), question (brand disc), warning (amber
    triangle) and error (red disc), each with a white mark."""
    p = Pen(canvas, x, y, size)
    weight = max(2.0, round(size / 12.0))
    if kind == 'warning':
        pts = []
        for cx, cy, a0 in ((12, 3.2, 210), (22, 20.4, 330), (2, 20.4, 90)):
            for d in range(0, 121, 15):
                a = math.radians(a0 + d)
                pts.append((cx + 1.9 * math.cos(a), cy + 1.9 * math.sin(a)))
        p.fill(pts, palette.WARNING, snap=False)
        w = p.w
        p.w = weight
        p.line([(12, 9.2), (12, 14.2)], palette.WHITE, snap=False)
        p.disc(12, 17.6, weight / p.u * 0.62, palette.WHITE, snap=False)
        p.w = w
        return
    body = {'info': palette.BRAND, 'question': palette.BRAND, 'error': palette.DANGER}[kind]
    p.disc(12, 12, 11, body, snap=False)
    _mark(p, {'info': 'info', 'question': 'question', 'error': 'cross'}[kind], palette.WHITE, weight)


def draw_outline(name, size, colour, stroke=STROKE):
    """One outline glyph alone on a transparent size x size image."""
    c = Canvas(size, size)
    OUTLINE[name](Pen(c, 0, 0, size, stroke), colour)
    return c.image()

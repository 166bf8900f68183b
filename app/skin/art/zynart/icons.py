"""The programs' icon resources and the skin's status shields.

The tray shield keeps one body for each protection state (brand blue while protection is on,
grey while it is off) and shows the program's state by its white mark: a check (idle), a
crescent (do not disturb), a down arrow in two positions (the virus library downloading) and a
scan line in four positions (a scan running). A darker edge keeps the shield readable on light
taskbars; the white mark and the body's light top read on dark ones."""

import math

from . import glyphs, palette
from .raster import Canvas

ICON_SIZES = (16, 24, 32, 48)


def _body(on):
    return palette.BRAND if on else palette.SHIELD_OFF


def _shield(c, size, on):
    glyphs.filled_shield(c, 0, 0, size, _body(on), None)


def _white_stroke(size):
    return max(2.0, round(size / 12.0))


def _mark_check(c, size):
    p = glyphs.Pen(c, 0, 0, size, _white_stroke(size))
    p.line([(7.8, 12.2), (10.8, 15.2), (16.4, 9.2)], palette.WHITE, snap=False)


def _mark_off(c, size):
    p = glyphs.Pen(c, 0, 0, size, _white_stroke(size))
    p.line([(8.6, 8.8), (15.4, 15.6)], palette.WHITE, snap=False)
    p.line([(15.4, 8.8), (8.6, 15.6)], palette.WHITE, snap=False)


def _mark_moon(c, size):
    """A crescent: a white disc with a disc of the body's colour bitten out of it."""
    u = size / 24.0
    r = 5.4 * u
    cx, cy = 12 * u, 11.6 * u
    pts = []
    for d in range(0, 360, 6):
        a = math.radians(d)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    bite = []
    br = 4.6 * u
    bx, by = cx + 3.0 * u, cy - 2.4 * u
    for d in range(0, 360, 6):
        a = math.radians(d)
        bite.append((bx + br * math.cos(a), by + br * math.sin(a)))
    c.polygon(pts, palette.WHITE, holes=[bite])


def _mark_arrow(c, size, frame):
    """A down arrow; frame 1 high, frame 2 low (the arrow falls while the library downloads)."""
    p = glyphs.Pen(c, 0, 0, size, _white_stroke(size))
    dy = -1.6 if frame == 1 else 1.6
    p.line([(12, 6.5 + dy), (12, 15 + dy)], palette.WHITE, snap=False)
    p.line([(8.4, 11.6 + dy), (12, 15.2 + dy), (15.6, 11.6 + dy)], palette.WHITE, snap=False)


def _mark_scan(c, size, frame):
    """A scan line sweeping down the shield in four steps, with a fading trail above it."""
    u = size / 24.0
    ys = (7.5, 10.5, 13.5, 16.5)
    y = ys[frame - 1]
    half = {1: 6.2, 2: 6.2, 3: 5.4, 4: 4.0}[frame]
    w = _white_stroke(size)
    if frame > 1:
        py = ys[frame - 2]
        ph = {1: 6.2, 2: 6.2, 3: 5.4}[frame - 1]
        c.rect((round((12 - ph) * u), round(py * u), round((12 + ph) * u), round(y * u)), palette.rgba(palette.WHITE, 70))
    c.stroke([((12 - half) * u, y * u), ((12 + half) * u, y * u)], w, palette.WHITE)


def tray_icon(size, on, state, frame=0):
    """One tray image: state 'idle', 'quiet', 'update' (frames 1, 2) or 'scan' (1 to 4)."""
    c = Canvas(size, size)
    _shield(c, size, on)
    if state == 'idle':
        (_mark_check if on else _mark_off)(c, size)
    elif state == 'quiet':
        _mark_moon(c, size)
    elif state == 'update':
        _mark_arrow(c, size, frame)
    elif state == 'scan':
        _mark_scan(c, size, frame)
    return c.image()


# The icon resources of the main program: id -> (name, protection on, state, frame, use).
ZYNVG_TRAY = {
    129: ('tray-protected', True, 'idle', 0, 'window small icon; tray: protection on'),
    130: ('tray-off', False, 'idle', 0, 'tray: protection off'),
    131: ('tray-quiet', True, 'quiet', 0, 'tray: do not disturb, protection on'),
    132: ('tray-quiet-off', False, 'quiet', 0, 'tray: do not disturb, protection off'),
    133: ('tray-update1', True, 'update', 1, 'tray: library update frame 1, protection on'),
    134: ('tray-update1-off', False, 'update', 1, 'tray: library update frame 1, protection off'),
    135: ('tray-update2', True, 'update', 2, 'tray: library update frame 2, protection on'),
    136: ('tray-update2-off', False, 'update', 2, 'tray: library update frame 2, protection off'),
    137: ('tray-scan1-off', False, 'scan', 1, 'tray: scan frame 1, protection off'),
    138: ('tray-scan2-off', False, 'scan', 2, 'tray: scan frame 2, protection off'),
    139: ('tray-scan1', True, 'scan', 1, 'tray: scan frame 1, protection on'),
    140: ('tray-scan2', True, 'scan', 2, 'tray: scan frame 2, protection on'),
    141: ('tray-scan3-off', False, 'scan', 3, 'tray: scan frame 3, protection off'),
    142: ('tray-scan4-off', False, 'scan', 4, 'tray: scan frame 4, protection off'),
    143: ('tray-scan3', True, 'scan', 3, 'tray: scan frame 3, protection on'),
    144: ('tray-scan4', True, 'scan', 4, 'tray: scan frame 4, protection on'),
}


def app_icon(size):
    """The main program's icon (128): the brand shield with its check."""
    c = Canvas(size, size)
    glyphs.filled_shield(c, 0, 0, size, palette.BRAND, None)
    _mark_check(c, size)
    return c.image()


def viewer_icon(size):
    """The quarantine viewer's icon (128): a brand crate whose white arrow brings a file back."""
    c = Canvas(size, size)
    u = size / 24.0
    lid = palette.darken(palette.BRAND, 0.18)
    c.rrect((round(1 * u), round(2 * u), round(23 * u), round(8 * u)), max(1.0, 1.6 * u), lid)
    c.gradient_rrect((round(2.5 * u), round(8 * u), round(21.5 * u), round(22.5 * u)), max(1.0, 1.8 * u),
                     palette.lighten(palette.BRAND, 0.14), palette.BRAND, corners=(False, False, True, True))
    if size > 16:
        c.rect((round(1 * u) + 2, round(2 * u) + 1, round(23 * u) - 2, round(2 * u) + 2), palette.rgba(palette.WHITE, 60))
    p = glyphs.Pen(c, 0, 0, size, _white_stroke(size))
    p.line([(12, 19.5), (12, 11.8)], palette.WHITE, snap=False)
    p.line([(8.4, 15), (12, 11.4), (15.6, 15)], palette.WHITE, snap=False)
    return c.image()


STATUS = {
    'protected': (palette.SAFE, 'check', 'home status: protected'),
    'off': (palette.SHIELD_OFF, 'cross', 'home status: protection off'),
    'warning': (palette.WARNING, 'exclamation', 'home status: needs attention'),
    'danger': (palette.DANGER, 'cross', 'home status: threat'),
}


def status_shield(state, size):
    body, mark, _ = STATUS[state]
    c = Canvas(size, size)
    glyphs.filled_shield(c, 0, 0, size, body, mark)
    return c.image()


def scanning_frames(size=48, count=8):
    """The scan animation: a line sweeping down a washed shield and back up, on white."""
    frames = []
    box = (size * 0.16, size * 0.06, size * 0.68, size * 0.88)
    for i in range(count):
        c = Canvas(size, size, palette.WHITE)
        c.polygon(glyphs.shield_outline(*box), palette.BRAND_TINT)
        p = glyphs.Pen(c, 0, 0, size)
        p.line(glyphs.shield_outline(*[v * 24.0 / size for v in box]), palette.BRAND, close=True, snap=False)
        t = i / (count / 2.0) if i < count / 2 else 2 - i / (count / 2.0)
        y = size * (0.26 + 0.46 * t)
        c.stroke([(size * 0.24, y), (size * 0.76, y)], 3, palette.rgba(palette.BRAND, 235))
        frames.append(c.image())
    return frames

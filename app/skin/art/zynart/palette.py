"""The one palette of the product. Colours are (r, g, b) or (r, g, b, a) tuples."""

BRAND = (0x1E, 0x6F, 0xD9)
BRAND_DARK = (0x15, 0x57, 0xB0)     # end of the header gradient
GROUND = (0xF4, 0xF6, 0xF9)         # window ground, status strip, dialog footers
PANEL = (0xFF, 0xFF, 0xFF)          # content panels, cards, dialog bodies
HAIRLINE = (0xE2, 0xE6, 0xEC)       # separators and panel edges
BORDER = (0xCB, 0xD2, 0xDB)         # edges of controls (secondary buttons, boxes, fields)
TEXT = (0x1F, 0x23, 0x29)
TEXT_2 = (0x6B, 0x74, 0x80)         # secondary text, quiet glyphs
SAFE = (0x2E, 0x9E, 0x5B)
WARNING = (0xE8, 0xA3, 0x3D)
DANGER = (0xD9, 0x3A, 0x3A)
DISABLED = (0xB8, 0xBE, 0xC6)
WHITE = (0xFF, 0xFF, 0xFF)
BRAND_TINT = (0xEA, 0xF2, 0xFD)     # light brand wash: hovered tabs, icon discs, selection
SHIELD_OFF = (0x8A, 0x93, 0x9E)     # the shield while protection is off (tray, status)

HOVER_LIGHTEN = 0.08
PRESS_DARKEN = 0.10


def rgba(c, a=255):
    """The colour with an alpha (an existing alpha is multiplied by a / 255)."""
    if len(c) == 4:
        return (c[0], c[1], c[2], c[3] * a // 255)
    return (c[0], c[1], c[2], a)


def mix(c1, c2, t):
    """c1 moved by t (0..1) towards c2, channel by channel."""
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def lighten(c, amount=HOVER_LIGHTEN):
    return mix(c[:3], WHITE, amount) + tuple(c[3:])


def darken(c, amount=PRESS_DARKEN):
    return mix(c[:3], (0, 0, 0), amount) + tuple(c[3:])


def hex_text(c):
    return '#%02X%02X%02X' % tuple(c[:3])


def colorref(c):
    """The colour as the decimal COLORREF (0x00BBGGRR) that skin attributes take."""
    return c[0] | (c[1] << 8) | (c[2] << 16)


# The named colours as the manifest lists them for the people who write the skin files.
NAMED = {
    'brand': BRAND, 'brand_dark': BRAND_DARK, 'ground': GROUND, 'panel': PANEL,
    'hairline': HAIRLINE, 'border': BORDER, 'text': TEXT, 'text_2': TEXT_2, 'safe': SAFE,
    'warning': WARNING, 'danger': DANGER, 'disabled': DISABLED, 'white': WHITE,
    'brand_tint': BRAND_TINT, 'shield_off': SHIELD_OFF,
}

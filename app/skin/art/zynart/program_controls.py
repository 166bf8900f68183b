"""The pictures of the main program's own controls that the common widgets lack: the settings
window's side-list button (setting_button) and the icon of the update button (update_btn)."""

from . import glyphs, palette
from .raster import Canvas
from .widgets import three_state

SETTING_BUTTON = (168, 36)
SETTING_BAR = 3            # the brand bar at the left of the chosen entry
SETTING_HOVER = (0xF3, 0xF7, 0xFD)


def setting_button(size=SETTING_BUTTON):
    """A side-list entry: flat while normal, a light brand wash on hover, and, chosen (pressed,
    checked), the brand tint with a brand bar on its left edge. The control draws its caption
    20 px in, in slate, bold while chosen."""
    w, h = size

    def draw(c, state):
        if state == 'hover':
            c.rect((0, 0, w, h), SETTING_HOVER)
        elif state == 'pressed':
            c.rect((0, 0, w, h), palette.BRAND_TINT)
            c.rect((0, 0, SETTING_BAR, h), palette.BRAND)
    return three_state(draw, w, h)


def button_icon(glyph, size=36, glyph_size=24, colour=palette.WHITE):
    """A glyph centred in a square, for a control that draws its icon at its top-left corner
    over a button face of the square's height."""
    c = Canvas(size, size)
    offset = (size - glyph_size) // 2
    glyphs.OUTLINE[glyph](glyphs.Pen(c, offset, offset, glyph_size), colour)
    return c.image()

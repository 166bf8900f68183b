"""Images of the controls: three-state strips (normal, hover, pressed side by side, each state
the same size, so the strip's width is a multiple of 3), nine-part frames, check and radio
boxes, switches, progress bar parts, list headers, tabs and the main window's page tabs.

The toolkit cuts a strip into three equal parts and, when nine-part margins are set, keeps the
corners and stretches (or tiles) the edges and the centre to the control's size. render_nine_part
does the same here, so that the mocks show a control as the toolkit will."""

from PIL import Image

from . import glyphs, palette, text
from .raster import Canvas, new_image, side_by_side

BUTTON_RADIUS = 4
CONTROL_HEIGHT = 28


# -- strip and nine-part builders ---------------------------------------------------------------

def three_state(draw_state, w, h):
    """A strip of the three states; draw_state(canvas, state) draws one state on a w x h canvas,
    state being 'normal', 'hover' or 'pressed'."""
    parts = []
    for state in ('normal', 'hover', 'pressed'):
        c = Canvas(w, h)
        draw_state(c, state)
        parts.append(c.image())
    return side_by_side(parts)


def state_fill(colour, state):
    """The fill of a state: hover lightens by 8 %, pressed darkens by 10 %."""
    if state == 'hover':
        return palette.lighten(colour)
    if state == 'pressed':
        return palette.darken(colour)
    return colour


def cut_states(strip):
    """The three state images of a strip, as the toolkit cuts it."""
    w3 = strip.size[0] // 3
    return [strip.crop((i * w3, 0, (i + 1) * w3, strip.size[1])) for i in range(3)]


def _nine_rects(w, h, l, r, t, b):
    xs, ys = (0, l, w - r, w), (0, t, h - b, h)
    return [(xs[i], ys[j], xs[i + 1], ys[j + 1]) for j in range(3) for i in range(3)]


def render_nine_part(image, margins, size, tile=0):
    """The image drawn as nine parts at size (w, h), as the toolkit's nine-part drawing does:
    corners unchanged, edges and centre resized by pixel replication (or tiled)."""
    l, r, t, b = margins
    sw, sh = image.size
    w, h = size
    out = new_image(w, h)
    for src, dst in zip(_nine_rects(sw, sh, l, r, t, b), _nine_rects(w, h, l, r, t, b)):
        dw, dh = dst[2] - dst[0], dst[3] - dst[1]
        if dw <= 0 or dh <= 0 or src[2] <= src[0] or src[3] <= src[1]:
            continue
        part = image.crop(src)
        if part.size != (dw, dh):
            if tile:
                tiled = new_image(dw, dh)
                for y in range(0, dh, part.size[1]):
                    for x in range(0, dw, part.size[0]):
                        tiled.paste(part, (x, y))
                part = tiled
            else:
                part = part.resize((dw, dh), Image.NEAREST)
        out.paste(part, dst[:2])
    return out


# -- buttons ------------------------------------------------------------------------------------

def _button(fill, edge, w=24, h=CONTROL_HEIGHT):
    def draw(c, state):
        f = state_fill(fill, state)
        c.rrect((0, 0, w, h), BUTTON_RADIUS, state_fill(edge, state))
        c.rrect((1, 1, w - 1, h - 1), BUTTON_RADIUS - 1, f)
    return three_state(draw, w, h)


def button_primary(h=CONTROL_HEIGHT):
    return _button(palette.BRAND, palette.darken(palette.BRAND, 0.12), 24, h)


def button_danger(h=CONTROL_HEIGHT):
    return _button(palette.DANGER, palette.darken(palette.DANGER, 0.12), 24, h)


def button_secondary(h=CONTROL_HEIGHT):
    """White with a hairline edge; the states tint the edge and the face towards the brand."""
    looks = {
        'normal': (palette.PANEL, palette.BORDER),
        'hover': (palette.mix(palette.PANEL, palette.BRAND_TINT, 0.6), palette.mix(palette.BORDER, palette.BRAND, 0.55)),
        'pressed': (palette.darken(palette.BRAND_TINT, 0.04), palette.BRAND),
    }

    def draw(c, state):
        face, edge = looks[state]
        c.rrect((0, 0, 24, h), BUTTON_RADIUS, edge)
        c.rrect((1, 1, 23, h - 1), BUTTON_RADIUS - 1, face)
    return three_state(draw, 24, h)


BUTTON_MARGINS = (6, 6, 6, 6)      # left, right, top, bottom


# -- caption buttons ------------------------------------------------------------------------------

CAPTION_SIZE = (32, 28)


def caption_button(glyph, danger_hover=False):
    """A small white glyph on a transparent face; hover lays a light wash (red for close),
    pressed a darker one. For the brand-coloured header bands (and the tip's red band)."""
    w, h = CAPTION_SIZE
    looks = {
        'normal': None,
        'hover': palette.DANGER if danger_hover else (255, 255, 255, 40),
        'pressed': palette.darken(palette.DANGER) if danger_hover else (0, 0, 0, 40),
    }

    ink = palette.rgba(palette.WHITE, 240)

    def draw(c, state):
        if looks[state] is not None:
            c.rrect((0, 0, w, h), BUTTON_RADIUS, looks[state])
        cx, cy = w // 2, h // 2
        if glyph == 'menu':
            for y in (cy - 6, cy - 1, cy + 4):
                c.rect((cx - 7, y, cx + 7, y + 2), ink)
        elif glyph == 'minimise':
            c.rect((cx - 6, cy, cx + 6, cy + 2), ink)
        else:
            c.stroke([(cx - 5, cy - 5), (cx + 5, cy + 5)], 1.6, ink)
            c.stroke([(cx + 5, cy - 5), (cx - 5, cy + 5)], 1.6, ink)
    return three_state(draw, w, h)


# -- check and radio boxes ----------------------------------------------------------------------

BOX = 16


def check_box():
    looks = {'normal': (palette.PANEL, palette.BORDER), 'hover': (palette.PANEL, palette.BRAND),
             'pressed': (palette.BRAND_TINT, palette.BRAND)}

    def draw(c, state):
        face, edge = looks[state]
        c.rrect((0, 0, BOX, BOX), 3, edge)
        c.rrect((1, 1, BOX - 1, BOX - 1), 2, face)
    return three_state(draw, BOX, BOX)


def check_mark():
    """The checked box, drawn over the box image when the box is checked."""
    c = Canvas(BOX, BOX)
    c.rrect((0, 0, BOX, BOX), 3, palette.BRAND)
    p = glyphs.Pen(c, 0, 0, BOX)
    p.line([(5.5, 12.5), (10, 16.5), (18.5, 8)], palette.WHITE, snap=False)
    return c.image()


def radio_box():
    looks = {'normal': (palette.PANEL, palette.BORDER), 'hover': (palette.PANEL, palette.BRAND),
             'pressed': (palette.BRAND_TINT, palette.BRAND)}

    def draw(c, state):
        face, edge = looks[state]
        c.circle(8, 8, 8, edge)
        c.circle(8, 8, 7, face)
    return three_state(draw, BOX, BOX)


def radio_mark():
    c = Canvas(BOX, BOX)
    c.circle(8, 8, 8, palette.BRAND)
    c.circle(8, 8, 3, palette.WHITE)
    return c.image()


# -- switches -------------------------------------------------------------------------------------

SWITCH_LARGE = (64, 32)
SWITCH_SMALL = (44, 24)


def switch(on, size):
    """A toggle switch: a pill track (safe green when on, grey when off) and a white knob."""
    w, h = size
    track = palette.SAFE if on else palette.mix(palette.DISABLED, palette.TEXT_2, 0.15)
    pad = 3 if h >= 30 else 2

    def draw(c, state):
        c.rrect((0, 0, w, h), h / 2.0, state_fill(track, state))
        d = h - 2 * pad
        x = w - pad - d if on else pad
        c.circle(x + d / 2.0, pad + d / 2.0 + 0.6, d / 2.0, (0, 0, 0, 40))
        c.circle(x + d / 2.0, pad + d / 2.0, d / 2.0, palette.WHITE)
    return three_state(draw, w, h)


def guard_state():
    """The guard row's state sign: normal = on (green check), hover = off (amber bar); the
    pressed state repeats on. Drawn at the left of the row, 28 px high."""
    w, h = 20, CONTROL_HEIGHT

    def draw(c, state):
        on = state != 'hover'
        c.circle(9, h / 2.0, 8, palette.SAFE if on else palette.WARNING)
        p = glyphs.Pen(c, 1, h / 2.0 - 8, 16)
        if on:
            p.line([(7, 12.5), (10.5, 16), (17, 9)], palette.WHITE, snap=False)
        else:
            p.line([(7.5, 12), (16.5, 12)], palette.WHITE, snap=False)
    return three_state(draw, w, h)


# -- slider ---------------------------------------------------------------------------------------

def slider_thumb():
    c = Canvas(24, 14)
    c.rrect((0, 1, 24, 14), 6, (0, 0, 0, 30))
    c.rrect((0, 0, 24, 13), 6, palette.BRAND)
    c.rrect((2, 2, 22, 11), 4, palette.lighten(palette.BRAND, 0.12))
    c.hline(8, 16, 6, palette.rgba(palette.WHITE, 200))
    return c.image()


def slider_track(h=120):
    """The vertical trackbar's background: a rounded groove down the middle."""
    c = Canvas(32, h)
    c.rrect((14, 4, 18, h - 4), 2, palette.BORDER)
    return c.image()


# -- progress -------------------------------------------------------------------------------------

PROGRESS_HEIGHT = 8


def progress_bar():
    c = Canvas(16, PROGRESS_HEIGHT)
    c.gradient_rrect((0, 0, 16, PROGRESS_HEIGHT), PROGRESS_HEIGHT / 2.0, palette.lighten(palette.BRAND, 0.14), palette.BRAND)
    return c.image()


def progress_track(w=400):
    c = Canvas(w, PROGRESS_HEIGHT)
    c.rrect((0, 0, w, PROGRESS_HEIGHT), PROGRESS_HEIGHT / 2.0, palette.HAIRLINE)
    return c.image()


# -- list header, tab control, combo box ----------------------------------------------------------

def list_header():
    w, h = 24, 28
    faces = {'normal': ((0xFA, 0xFB, 0xFC), (0xF2, 0xF4, 0xF7)), 'hover': ((0xFF, 0xFF, 0xFF), (0xF7, 0xF9, 0xFB)),
             'pressed': ((0xEC, 0xEF, 0xF3), (0xE6, 0xEA, 0xEF))}

    def draw(c, state):
        top, bottom = faces[state]
        c.gradient_rrect((0, 0, w, h), 0, top, bottom)
        c.hline(0, w, h - 1, palette.HAIRLINE)
        c.vline(w - 1, 6, h - 6, palette.BORDER)
    return three_state(draw, w, h)


LIST_HEADER_MARGINS = (2, 2, 6, 6)


def tab():
    """A tab of the toolkit's tab control: normal flat with the page's top line, hover washed,
    selected white with a hairline edge and no bottom line, joining its page."""
    w, h = 32, 30

    def draw(c, state):
        if state == 'pressed':
            c.rrect((0, 0, w, h), 6, palette.HAIRLINE, corners=(True, True, False, False))
            c.rrect((1, 1, w - 1, h), 5, palette.PANEL, corners=(True, True, False, False))
        else:
            if state == 'hover':
                c.rrect((0, 0, w, h - 1), 6, palette.BRAND_TINT, corners=(True, True, False, False))
            c.hline(0, w, h - 1, palette.HAIRLINE)
    return three_state(draw, w, h)


TAB_MARGINS = (7, 7, 7, 2)


def combo_button():
    """The drop-down button of the combo box (drawn opaque, stretched into the button area)."""
    w, h = 17, 20
    looks = {'normal': (palette.PANEL, palette.TEXT_2), 'hover': (palette.BRAND_TINT, palette.BRAND),
             'pressed': (palette.darken(palette.BRAND_TINT, 0.05), palette.BRAND_DARK)}

    def draw(c, state):
        face, mark = looks[state]
        c.rect((0, 0, w, h), face)
        c.stroke([(5, 8.5), (8.5, 12), (12, 8.5)], 2, mark)
    return three_state(draw, w, h)


# -- cards -----------------------------------------------------------------------------------------

CARD_RADIUS = 6
SCAN_CARD = (216, 96)


def card(size=SCAN_CARD):
    w, h = size
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), CARD_RADIUS, palette.HAIRLINE)
    c.rrect((1, 1, w - 1, h - 1), CARD_RADIUS - 1, palette.PANEL)
    return c.image()


def card_overlay():
    """The look of a card's button laid over the card: nothing while normal, a brand edge and
    a light wash when hovered, a stronger one when pressed. For a transparent button (fill type
    0) that covers the card, so that the card's icon and texts show through."""
    w = h = 24
    looks = {'normal': None, 'hover': (palette.rgba(palette.BRAND, 14), palette.rgba(palette.BRAND, 200)),
             'pressed': (palette.rgba(palette.BRAND, 30), palette.BRAND_DARK)}

    def draw(c, state):
        if looks[state] is None:
            return
        wash, edge = looks[state]
        c.rrect_ring((0, 0, w, h), CARD_RADIUS, 1, edge)
        c.rrect((1, 1, w - 1, h - 1), CARD_RADIUS - 1, wash)
    return three_state(draw, w, h)


CARD_MARGINS = (8, 8, 8, 8)


def icon_disc(glyph, size=48, colour=palette.BRAND, wash=palette.BRAND_TINT):
    """A glyph on a washed disc: the large icons of cards and pages."""
    c = Canvas(size, size)
    c.circle(size / 2.0, size / 2.0, size / 2.0, wash)
    g = 24 if size <= 48 else size // 2
    glyphs.OUTLINE[glyph](glyphs.Pen(c, (size - g) // 2, (size - g) // 2, g), colour)
    return c.image()


# -- the main window's page tabs ------------------------------------------------------------------

# A page tab is a tab_btn control whose text (its language key) the toolkit centres vertically
# in the whole control; the tab's face holds the 24-px icon above that line, and the control
# reaches PAGE_TAB_LIP pixels below the face into the white content, which it repeats (with the
# content's top line when the tab is not selected), so the selected tab joins the content.
PAGE_TAB_WIDTH = 112
PAGE_TAB_FACE = 56
PAGE_TAB_LABEL_SIZE = 14
PAGE_TAB_ICON_TOP = 7


def page_tab_height():
    """The control's height that puts the label's line centre below the icon: the icon's top
    margin, the icon, a 4-px gap and half the label's cell, doubled."""
    ascent, descent = text.font(PAGE_TAB_LABEL_SIZE).getmetrics()
    ink_top = 2                                  # the face's Chinese ink starts 2 px into its cell
    label_top = PAGE_TAB_ICON_TOP + 24 + 4 - ink_top
    return 2 * label_top + ascent + descent


PAGE_TAB_COLOURS = {'normal': palette.TEXT_2, 'hover': palette.TEXT, 'pressed': palette.BRAND}


def page_tab(glyph):
    w, h, face = PAGE_TAB_WIDTH, page_tab_height(), PAGE_TAB_FACE

    def draw(c, state):
        if state == 'pressed':
            c.rrect((0, 0, w, face + 1), 6, palette.HAIRLINE, corners=(True, True, False, False))
            c.rrect((1, 1, w - 1, face + 1), 5, palette.PANEL, corners=(True, True, False, False))
            c.rect((0, face, w, h), palette.PANEL)
            c.rect((0, face, 1, face + 1), palette.HAIRLINE)
            c.rect((w - 1, face, w, face + 1), palette.HAIRLINE)
        else:
            if state == 'hover':
                c.rrect((0, 0, w, face), 6, palette.BRAND_TINT, corners=(True, True, False, False))
            c.rect((0, face, w, h), palette.PANEL)
            c.hline(0, w, face, palette.HAIRLINE)
        glyphs.OUTLINE[glyph](glyphs.Pen(c, (w - 24) // 2, PAGE_TAB_ICON_TOP, 24), PAGE_TAB_COLOURS[state])
    return three_state(draw, w, h)


# -- the quarantine viewer's resource bitmaps -----------------------------------------------------

ROW_BUTTON = (41, 19)
ROW_GROUND = (0xF9, 0xF9, 0xF9)    # between the list's white and grey rows, under the cut corners


def row_button(label, colour, pressed):
    """A 41 x 19 link button of the quarantine list. The list copies it onto its rows (no
    alpha), and the pressed button window is cut to a region that takes three pixels off each
    corner: the corner pixels therefore hold a neutral row colour."""
    w, h = ROW_BUTTON
    c = Canvas(w, h)
    if pressed:
        c.rrect((0, 0, w, h), 3, colour)
        c.rrect((1, 1, w - 1, h - 1), 2, palette.mix(palette.PANEL, colour, 0.14))
    else:
        c.rrect((0, 0, w, h), 3, palette.mix(palette.BORDER, colour, 0.35))
        c.rrect((1, 1, w - 1, h - 1), 2, palette.PANEL)
    im = c.image()
    text.draw_in(im, (0, 0, w, h), label, 12, palette.darken(colour, 0.08) if pressed else colour, align='center')
    flat = new_image(w, h, ROW_GROUND)
    flat.alpha_composite(im)
    flat.putalpha(im.getchannel('A'))
    return flat


def viewer_header(h=28):
    """The quarantine list's header background, stretched by the list over its header."""
    c = Canvas(4, h)
    c.gradient_rrect((0, 0, 4, h), 0, (0xFB, 0xFC, 0xFD), (0xEE, 0xF1, 0xF5))
    return c.image()

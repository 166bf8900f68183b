#!/usr/bin/python3
"""Writes the product's skin "Default" from the art kit's images:

    make_skin.py ARTDIR OUTDIR     OUTDIR/Default/ (the skin's files), from ARTDIR (draw.py's output)
    make_skin.py --list            the skin's files, one relative name a line ("Default/...")

The skin holds the language list, the Chinese language folder 2052 (language table, item
templates, the window files of the main program) and, at the skin's root, the images the window
files name: the art kit's images copied, and the buttons the windows show at their own sizes,
composed here from the kit's nine-part strips (the three-state item stretches its strip)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'art'))

from zynart import formats, layout, palette, text, widgets  # noqa: E402
from zynart.raster import new_image  # noqa: E402

import strings  # noqa: E402

SKIN_KEY = 'Default'
LANGUAGE = 2052
FONT = '宋体'


def cr(colour):
    return palette.colorref(colour)


WHITE_QUIET = cr((0xDC, 0xE8, 0xF8))


def esc(value):
    return (str(value).replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
            .replace('"', '&quot;').replace('\n', '&#10;'))


class Window:
    """One window file: its elements in drawing order, and the images they name."""

    def __init__(self, skin, width, height, **top):
        self.skin, self.width, self.height, self.top = skin, width, height, top
        self.lines = []
        self.depth = 1
        # Where the open element's children are placed from: a page's children are given in
        # window coordinates, any other element's in its own.
        self.origins = [(0, 0)]

    def _element(self, tag, attrs, end):
        if 'x' in attrs and 'y' in attrs:
            ox, oy = self.origins[-1]
            attrs = dict(attrs, x=attrs['x'] - ox, y=attrs['y'] - oy)
        return '  ' * self.depth + '<%s %s%s>' % (tag, ' '.join('%s="%s"' % (k, esc(v)) for k, v in attrs.items()), end)

    def add(self, tag, **attrs):
        self.lines.append(self._element(tag, attrs, '/'))

    def open(self, tag, **attrs):
        self.lines.append(self._element(tag, attrs, ''))
        self.depth += 1
        self.origins.append((0, 0))

    def open_page(self, cid, rect, shown):
        """A part of a page that the program shows and hides by moving it 9999 px left and up
        (only an item at a positive x can be hidden so): at the rectangle, or 9999 px away."""
        x0, y0, x1, y1 = rect
        away = 0 if shown else -9999
        self.open('panel', id=cid, x=x0 + away, y=y0 + away, width=x1 - x0, height=y1 - y0, filltype=0)
        self.origins[-1] = (x0, y0)

    def close(self, tag):
        self.depth -= 1
        self.origins.pop()
        self.lines.append('  ' * self.depth + '</%s>' % tag)

    def image(self, x, y, name, **more):
        w, h = self.skin.size_of(name)
        self.add('panel', x=x, y=y, width=w, height=h, filltype=2, fillvalue=name, **more)

    def fill(self, x, y, w, h, colour, **more):
        self.add('panel', x=x, y=y, width=w, height=h, filltype=1, fillvalue=cr(colour), **more)

    def label(self, x, y, w, h, s, size=12, colour=palette.TEXT, bold=False, align=0, **more):
        attrs = dict(x=x, y=y, width=w, height=h, text=s, txt_color=cr(colour), txt_h_align=align, txt_v_align=4,
                     font_name=FONT, font_px=size)
        if bold:
            attrs['font_weight'] = 700
        attrs.update(more)
        self.add('string_item', **attrs)

    def button(self, x, y, name, s='', colours=(palette.TEXT,) * 3, **more):
        """A three-state item of the strip's state size that posts its id as a command."""
        w, h = self.skin.size_of(name)
        attrs = dict(x=x, y=y, width=w // 3, height=h, three_state_bk=name, event='command', cursor=1)
        if s:
            attrs.update(text=s, txt_cr_normal=cr(colours[0]), txt_cr_hover=cr(colours[1]), txt_cr_click=cr(colours[2]))
        attrs.update(more)
        self.add('panel_3state', **attrs)

    def xml(self):
        head = dict(width=self.width, height=self.height, init_x=-1, init_y=-1, use_memdc=1, use_rgn=1, use_mouse=1,
                    use_cursor=1, use_hittest=1, use_borderleft=0, use_bordertop=0, use_borderright=0,
                    use_borderbottom=0)
        head.update(self.top)
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<mainframe %s>\n' % ' '.join('%s="%s"' % kv for kv in head.items())
                + '\n'.join(self.lines) + '\n</mainframe>\n')


class Skin:
    """The images of the skin: copied from the art kit or composed here, by relative name."""

    def __init__(self, art):
        self.art = art
        self.copied = {}      # name -> source path
        self.made = {}        # name -> image (composed)
        self.sizes = {}

    def _kit_size(self, name):
        from PIL import Image
        with Image.open(os.path.join(self.art, 'skin', name)) as im:
            return im.size

    def size_of(self, name):
        if name not in self.sizes:
            if name in self.made:
                self.sizes[name] = self.made[name].size
            else:
                self.copied[name] = os.path.join(self.art, 'skin', name) if self.art else ''
                self.sizes[name] = self._kit_size(name) if self.art else (0, 0)
        return self.sizes[name]

    def use(self, name):
        """The kit's image by its name, shipped with the skin."""
        self.size_of(name)
        return name

    def kit(self, name):
        from PIL import Image
        return Image.open(os.path.join(self.art, 'skin', name)).convert('RGBA')

    def sized_strip(self, name, source, nine, size):
        """The kit's three-state strip with each state composed as nine parts at `size`."""
        if name not in self.made:
            if self.art:
                states = [widgets.render_nine_part(s, nine, size) for s in widgets.cut_states(self.kit(source))]
                strip = new_image(size[0] * 3, size[1])
                for i, s in enumerate(states):
                    strip.alpha_composite(s, (i * size[0], 0))
            else:
                strip = new_image(size[0] * 3, size[1])
            self.made[name] = strip
            self.sizes[name] = strip.size
        return name

    def state_image(self, name, source, state):
        """One state of the kit's three-state strip, alone."""
        if name not in self.made:
            image = widgets.cut_states(self.kit(source))[state] if self.art else new_image(1, 1)
            self.made[name] = image
            self.sizes[name] = image.size
        return name

    def blank_strip(self, w, h):
        """A transparent strip: a text-only three-state item (links)."""
        name = 'product/blank-%dx%d.png' % (w, h)
        if name not in self.made:
            self.made[name] = new_image(w * 3, h)
            self.sizes[name] = (w * 3, h)
        return name

    def button_strip(self, kind, w, h=widgets.CONTROL_HEIGHT):
        source = {'primary': 'common/btn-primary.png', 'secondary': 'common/btn-secondary.png'}[kind]
        return self.sized_strip('product/btn-%s-%dx%d.png' % (kind, w, h), source, widgets.BUTTON_MARGINS, (w, h))


PRIMARY_TEXT = (palette.WHITE, palette.WHITE, palette.WHITE)
SECONDARY_TEXT = (palette.TEXT, palette.BRAND, palette.BRAND_DARK)
LINK_TEXT = (palette.BRAND, palette.lighten(palette.BRAND, 0.2), palette.BRAND_DARK)


# A selected page button's face is the item of the button's id plus this.
SELECTED_FACE = 3000


def main_window(skin, t):
    m = layout.Main
    w = Window(skin, *m.size)
    w.image(0, 0, 'main/bg.png')
    # The band: a caption that drags the window, the logo, title 1000 and version 1004, the menu,
    # minimise and close buttons.
    w.add('panel', x=0, y=0, width=m.caption['menu'][0], height=layout.MAIN_HEADER, filltype=0, hittest=1)
    w.image(m.logo[0], m.logo[1], 'main/logo.png')
    w.label(m.title_x, 20, 400, 28, t['VG.Main.Title'], 18, palette.WHITE, True, id=1000)
    w.label(m.title_x, 48, 400, 18, '', 12, (0xDC, 0xE8, 0xF8), id=1004)
    for key, cid in (('menu', 1102), ('min', 1100), ('close', 1101)):
        x0, y0 = m.caption[key][:2]
        w.button(x0, y0, 'common/caption-%s.png' % key, id=cid,
                 tooltip={'menu': t['VG.Main.Tip.Menu'], 'min': t['VG.Main.Tip.Minimize'], 'close': t['VG.Main.Tip.Close']}[key])
    # The page buttons.
    colours = tuple(widgets.PAGE_TAB_COLOURS[s] for s in ('normal', 'hover', 'pressed'))
    for i, (key, cid, label) in enumerate((('scan', 1601, t['VG.Main.Page.Scan']), ('protect', 1602, t['VG.Main.Page.Protect']),
                                           ('update', 1603, t['VG.Main.Page.Update']))):
        x0, y0, x1, y1 = m.tab_rect(i)
        w.button(x0, y0, 'main/tab-%s.png' % key, label, colours, id=cid)
        # The selected page's face over its button, shown by the program.
        w.open('panel', id=cid + SELECTED_FACE, x=x0 - 9999, y=y0 - 9999, width=x1 - x0, height=y1 - y0, filltype=2,
               fillvalue=skin.state_image('product/tab-%s-selected.png' % key, 'main/tab-%s.png' % key, 2))
        w.label(0, 0, x1 - x0, y1 - y0, label, 12, colours[2], align=1)
        w.close('panel')

    # The home page (3006).
    w.open_page(3006, m.content, True)
    sx, sy = m.status_shield[:2]
    w.image(sx, sy, 'icons/shield-protected-48.png', id=1650)
    w.image(sx, sy, 'icons/shield-warning-48.png', id=1651)
    w.label(m.status_line_x, sy - 2, 600, 32, '', 22, palette.TEXT, True, id=1652)
    w.label(m.status_line_x, sy + 30, 600, 20, '', 12, palette.TEXT_2, id=1653)
    cards = (('bolt', t['VG.Main.Scan.Quick'], t['VG.Main.Scan.Quick.Line']),
             ('computer', t['VG.Main.Scan.Full'], t['VG.Main.Scan.Full.Line']),
             ('folder', t['VG.Main.Scan.Custom'], t['VG.Main.Scan.Custom.Line']))
    for i, ((glyph, title, line), rect) in enumerate(zip(cards, m.scan_cards)):
        x0, y0, x1, y1 = rect
        w.image(x0, y0, 'main/scan-card.png')
        w.image(x0 + 20, y0 + 24, 'icons/%s-48.png' % glyph)
        w.label(x0 + 84, y0 + 24, x1 - x0 - 92, 24, title, 16, palette.TEXT, True)
        w.label(x0 + 84, y0 + 51, x1 - x0 - 92, 20, line, 12, palette.TEXT_2)
        overlay = skin.sized_strip('product/card-overlay-%dx%d.png' % (x1 - x0, y1 - y0), 'common/card-overlay.png',
                                   widgets.CARD_MARGINS, (x1 - x0, y1 - y0))
        w.button(x0, y0, overlay, id=1631 + i)
    w.fill(48, m.separator_y, 732 - 48, 1, palette.HAIRLINE)
    for (glyph, cid, link_id, link), y in zip((('file', 1668, 1661, t['VG.Main.Link.History']),
                                               ('box', 1669, 1663, t['VG.Main.Link.Quarantine']),
                                               ('clock', 1666, None, None)), m.info_rows):
        w.image(48, y, 'icons/%s-16.png' % glyph)
        w.label(72, y - 2, 520, 20, '', 12, palette.TEXT_2, id=cid)
        if link:
            lw = text.width(link, 12) + 4
            w.button(732 - lw, y - 2, skin.blank_strip(lw, 20), link, LINK_TEXT, id=link_id)
    w.close('panel')

    protection_page(w, skin, t)
    # Where the scan and update pages sit.
    x0, y0, x1, y1 = m.content
    w.add('panel', id=3007, x=x0 + 1, y=y0 + 1, width=x1 - x0 - 2, height=y1 - y0 - 2, filltype=0, show=0)

    # The status strip (2000).
    y0 = m.status[1] + 1
    w.open('panel', id=2000, x=0, y=y0, width=m.size[0], height=m.status[3] - y0, filltype=0)
    w.label(16, 0, 480, m.status[3] - y0, '', 12, palette.TEXT_2, id=1005)
    w.label(500, 0, 264, m.status[3] - y0, '', 12, palette.SAFE, align=2, id=1006)
    w.close('panel')
    return w


# The guard rows of the protection page, top to bottom: the guard item, the switch pair (on, off;
# none for the file guard, which runs whenever protection is on), its title and description keys.
GUARD_ROWS = ((1812, None, 'VG.Protect.Guard.File'),
              (1810, (1814, 1818), 'VG.Protect.Guard.Spy'),
              (1811, (1815, 1819), 'VG.Protect.Guard.Heuristic'),
              (1813, (1817, 1821), 'VG.Protect.Guard.Lan'))
GUARD_PITCH = 52


def switch_button(w, skin, x, y, cid, on, size):
    """A switch button drawn by its three-state strip: the one with the "on" look switches off,
    the one with the "off" look switches on; the program shows one of the pair."""
    name = 'common/switch-%s%s.png' % ('large-' if size == 'large' else '', 'on' if on else 'off')
    sw, sh = skin.size_of(name)
    w.add('win32_ctrl', ctrl_name='button_3image', ctrl_id=cid, x=x, y=y, width=sw // 3, height=sh,
          three_state_bk=name)


def protection_page(w, skin, t):
    """Page 1602: the status with its toggle (3000 while protection is on, 3001 while it is off),
    then the guard rows and the level slider; 3002 holds what both states share."""
    m, p = layout.Main, layout.Protection
    sx, sy = m.status_shield[:2]
    line_w = p.toggle[0] - 16 - m.status_line_x
    for cid, shield, key in ((3000, 'protected', 'VG.Main.Protect.On'), (3001, 'off', 'VG.Main.Protect.Off')):
        w.open_page(cid, (m.content[0], m.content[1], m.content[2], p.separator_y), False)
        w.image(sx, sy, 'icons/shield-%s-48.png' % shield)
        w.label(m.status_line_x, sy - 2, line_w, 32, t[key], 22, palette.TEXT, True)
        w.label(m.status_line_x, sy + 30, line_w, 20, t[key + '.Line'], 12, palette.TEXT_2)
        w.close('panel')
    tx, ty = p.toggle[:2]
    switch_button(w, skin, tx, ty, 1830, False, 'large')
    switch_button(w, skin, tx, ty, 1831, True, 'large')

    gx0, gx1 = p.guard_x
    sw, sh = widgets.SWITCH_SMALL
    first = p.separator_y + 12
    w.open_page(3002, m.content, False)
    w.fill(48, p.separator_y, 732 - 48, 1, palette.HAIRLINE)
    for i, (_, _, key) in enumerate(GUARD_ROWS):
        y = first + i * GUARD_PITCH
        w.label(gx0 + 80, y + 26, gx1 - gx0 - 80, 18, t[key + '.Line'], 12, palette.TEXT_2)
        if i < len(GUARD_ROWS) - 1:
            w.fill(gx0, y + GUARD_PITCH - 4, gx1 - gx0, 1, palette.HAIRLINE)
    x0, y0, x1, y1 = p.level_track
    w.label(p.level_x, first + 4, 764 - p.level_x, 20, t['VG.Protect.Level'], 14, palette.TEXT, True)
    w.label(x1 + 8, (y0 + y1) // 2 - 9, 764 - x1 - 8, 18, t['VG.Protect.Level.Middle'], 12, palette.TEXT_2)
    w.close('panel')
    for i, (gid, switches, key) in enumerate(GUARD_ROWS):
        y = first + i * GUARD_PITCH
        right = gx1 - sw - 8 if switches else gx1
        w.add('win32_ctrl', ctrl_name='guard_item', ctrl_id=gid, x=gx0, y=y, width=right - gx0,
              height=widgets.CONTROL_HEIGHT, three_state_bk=skin.use('common/guard-state.png'), title=t[key],
              on=t['VG.Protect.Guard.On'], off=t['VG.Protect.Guard.Off'])
        if switches:
            for cid, on in zip(switches, (False, True)):
                switch_button(w, skin, gx1 - sw, y + (widgets.CONTROL_HEIGHT - sh) // 2, cid, on, 'small')
    # The level (1800, 0 high at the top to 2 basic at the bottom) between its end labels.
    w.add('win32_ctrl', ctrl_name='slider', ctrl_id=1800, x=x0, y=y0, width=x1 - x0, height=y1 - y0,
          filltype=2, fillvalue=skin.use('common/slider-track.png'), image=skin.use('common/slider-thumb.png'))
    for cid, y, key in ((1801, y0 + 2, 'VG.Protect.Level.High'), (1802, y1 - 20, 'VG.Protect.Level.Low')):
        w.add('win32_ctrl', ctrl_name='static', ctrl_id=cid, x=x1 + 8, y=y, width=764 - x1 - 8, height=18,
              text=t[key], txt_color=cr(palette.TEXT_2), txt_v_align=4)


def dialog_frame(skin, key, title, close_id=1200):
    d = next(x for x in layout.DIALOGS if x.key == key)
    w = Window(skin, *d.size)
    w.image(0, 0, 'dialog/%s-bg.png' % key)
    w.add('panel', x=0, y=0, width=d.close[0], height=layout.DIALOG_HEADER, filltype=0, hittest=1)
    w.image(12, 10, 'dialog/logo.png')
    w.label(40, 0, d.close[0] - 48, layout.DIALOG_HEADER, title, 14, palette.WHITE, True)
    w.button(d.close[0], d.close[1], 'common/caption-close.png', id=close_id)
    return w, d


def footer_buttons(skin, w, d, buttons):
    """(id, label, kind) from left to right, right-aligned in the footer."""
    for rect, (cid, label, kind) in zip(d.buttons(len(buttons)), buttons):
        x0, y0, x1, y1 = rect
        strip = skin.button_strip(kind, x1 - x0, y1 - y0)
        w.button(x0, y0, strip, label, PRIMARY_TEXT if kind == 'primary' else SECONDARY_TEXT, id=cid)


def message_window(skin, t):
    w, d = dialog_frame(skin, 'msg', t['VG.Main.Title'])
    body_top, body_bottom = layout.DIALOG_HEADER, d.size[1] - d.footer
    mid = (body_top + body_bottom) // 2
    w.image(28, mid - 24, 'icons/sign-question-48.png')
    # The text (control 1100): up to three lines beside the sign.
    w.add('win32_ctrl', ctrl_name='staticex', ctrl_id=1100, x=96, y=mid - 30, width=d.size[0] - 96 - 28, height=60,
          linespace=20)
    footer_buttons(skin, w, d, ((1, t['VG.MsgBox.OK'], 'primary'), (2, t['VG.MsgBox.Cancel'], 'secondary')))
    return w


def about_window(skin, t):
    w, d = dialog_frame(skin, 'about', t['VG.About.Title'])
    cx = d.size[0] // 2
    w.image(cx - 32, 60, 'dialog/about-logo.png')
    width = d.size[0] - 32
    w.label(16, 134, width, 28, t['VG.Main.Title'], 18, palette.TEXT, True, align=1)
    w.label(16, 164, width, 20, '', 12, palette.TEXT_2, align=1, id=1101)
    w.label(16, 186, width, 20, t['VG.About.Copyright'], 12, palette.TEXT_2, align=1)
    link = t['VG.About.HomePage']
    lw = text.width(link, 12) + 8
    w.button(cx - lw // 2, 220, skin.blank_strip(lw, 22), link, LINK_TEXT, id=1100)
    return w


def close_pc_window(skin, t):
    w, d = dialog_frame(skin, 'closepc', t['VG.ClosePC.Title'])
    body_top, body_bottom = layout.DIALOG_HEADER, d.size[1] - d.footer
    mid = (body_top + body_bottom) // 2
    w.image(28, mid - 24, 'icons/clock-48.png')
    w.label(96, mid - 30, 260, 20, t['VG.ClosePC.Line1'], 12, palette.TEXT)
    # The seconds left (control 1001, in a large face the dialog gives it) and what follows.
    w.add('win32_ctrl', ctrl_name='staticex', ctrl_id=1001, x=94, y=mid - 6, width=36, height=32)
    w.label(132, mid + 4, 220, 20, t['VG.ClosePC.Line2'], 12, palette.TEXT_2)
    footer_buttons(skin, w, d, ((1, t['VG.ClosePC.Now'], 'primary'), (2, t['VG.MsgBox.Cancel'], 'secondary')))
    return w


WINDOWS = {
    'Main.xml': main_window,
    'msg.xml': message_window,
    'about.xml': about_window,
    'CloseComputerNotify.xml': close_pc_window,
}


def language_list():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<LanguageList>\n'
            '  <Language key="%s" code="%d" file="%d" name="默认皮肤" lang_name="简体中文" font_name="%s" font_px="12"/>\n'
            '</LanguageList>\n' % (SKIN_KEY, LANGUAGE, LANGUAGE, FONT))


def language_table(table):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<LanguageString>']
    lines += ['  <String id="%s" value="%s"/>' % (esc(k), esc(v)) for k, v in table.items()]
    return '\n'.join(lines + ['</LanguageString>', ''])


CUSTOM_REG = '<?xml version="1.0" encoding="UTF-8"?>\n<CustomReg>\n</CustomReg>\n'


def build(art):
    """{relative name: bytes or source path} of the whole skin."""
    skin = Skin(art)
    table = strings.TABLE
    files = {'Default/LanguageList.xml': language_list().encode('utf-8')}
    folder = 'Default/%d/' % LANGUAGE
    files[folder + 'LanguageString.xml'] = language_table(table).encode('utf-8')
    files[folder + 'CustomReg.xml'] = CUSTOM_REG.encode('utf-8')
    for name, make in WINDOWS.items():
        files[folder + name] = make(skin, table).xml().encode('utf-8')
    for name, source in skin.copied.items():
        files['Default/' + name] = source
    for name, image in skin.made.items():
        files['Default/' + name] = formats.png_bytes(image) if art else b''
    return files


def main(argv):
    if len(argv) == 2 and argv[1] == '--list':
        for name in sorted(build(None)):
            print(name)
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    art, out = argv[1], argv[2]
    for name, content in build(art).items():
        if isinstance(content, str):
            with open(content, 'rb') as f:
                content = f.read()
        formats.write(os.path.join(out, *name.split('/')), content)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

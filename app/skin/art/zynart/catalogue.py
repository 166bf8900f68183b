"""The list of every image the product loads, with what the skin files need to know about each:
its size, how the toolkit cuts it (three states side by side, nine-part margins), whether it has
alpha, and what it is for. build() draws them; write_images() and write_manifest() put them on disk."""

import json
import os

from . import formats, glyphs, icons, layout, palette, widgets, windows
from .raster import Canvas

SKIN = 'skin'                 # PNG with alpha: the folder skin (Skin\Default)
PACKAGE = 'skin-package'      # the same names holding 32-bit BMP bytes, for .uiz packages
RES_ZYNVG = 'res/zynvg'
RES_ZYNRIDAD = 'res/zynridad'


class Art:
    """One image of the skin (kind 'skin' or 'gif'), one icon resource ('icon') or one bitmap
    resource ('bitmap')."""

    def __init__(self, name, image=None, kind='skin', use='', three_state=False, nine=None, tile=0,
                 images=None, resource=None, frames=None, frame_ms=0):
        self.name, self.image, self.kind, self.use = name, image, kind, use
        self.three_state, self.nine, self.tile = three_state, nine, tile
        self.images, self.resource, self.frames, self.frame_ms = images, resource, frames, frame_ms

    @property
    def size(self):
        if self.kind == 'icon':
            largest = max(i.size[0] for i in self.images)
            return (largest, largest)
        if self.kind == 'gif':
            return self.frames[0].size
        return self.image.size

    def alpha(self):
        """'shaped' when some pixels are transparent or translucent, 'opaque' when the alpha
        channel is there but every pixel is opaque."""
        ims = self.images if self.kind == 'icon' else [self.image]
        return 'shaped' if any(im.getchannel('A').getextrema()[0] < 255 for im in ims) else 'opaque'

    def record(self):
        r = {'name': self.name, 'kind': self.kind, 'size': list(self.size), 'use': self.use}
        if self.kind in ('skin', 'bitmap', 'icon'):
            r['alpha'] = self.alpha()
        if self.three_state:
            r['cut'] = 'three-state'
            r['state_size'] = [self.size[0] // 3, self.size[1]]
        if self.nine:
            r['nine_part'] = dict(zip(('left', 'right', 'top', 'bottom'), self.nine))
            r['nine_part']['tile'] = self.tile
        if self.kind == 'skin':
            r['package'] = PACKAGE + '/' + self.name[len(SKIN) + 1:]
        if self.kind == 'icon':
            r['sizes'] = sorted(i.size[0] for i in self.images)
        if self.kind == 'gif':
            r['frames'] = len(self.frames)
            r['frame_ms'] = self.frame_ms
        if self.resource:
            r['resource'] = self.resource
        return r


def _skin(name, image, use, **kw):
    return Art(SKIN + '/' + name, image, 'skin', use, **kw)


def _buttons():
    m = widgets.BUTTON_MARGINS
    yield _skin('common/btn-primary.png', widgets.button_primary(), 'primary button (button_3image), 28 px high; '
                'text white (txt_cr_* 16777215)', three_state=True, nine=m)
    yield _skin('common/btn-secondary.png', widgets.button_secondary(), 'secondary button, 28 px high; text '
                'colours: normal text, hover brand, pressed brand_dark', three_state=True, nine=m)
    yield _skin('common/btn-danger.png', widgets.button_danger(), 'destructive button (empty the quarantine), '
                '28 px high; text white', three_state=True, nine=m)
    yield _skin('common/btn-primary-large.png', widgets.button_primary(36), 'large primary button (update now), '
                '36 px high; text white, 14 px', three_state=True, nine=m)
    for glyph, key, danger in (('menu', 'menu', False), ('minimise', 'min', False), ('close', 'close', True)):
        yield _skin('common/caption-%s.png' % key, widgets.caption_button(glyph, danger),
                    'caption button on a header band (1102 / 1100 / 1101, dialogs\' close 1200), '
                    'drawn at its own size', three_state=True)


def _boxes():
    yield _skin('common/check.png', widgets.check_box(), 'check box (button_check three_state_bk)', three_state=True)
    yield _skin('common/check-mark.png', widgets.check_mark(), 'check box "image": the checked box, drawn over it')
    yield _skin('common/radio.png', widgets.radio_box(), 'radio button (button_radio three_state_bk)', three_state=True)
    yield _skin('common/radio-mark.png', widgets.radio_mark(), 'radio "image": the chosen radio, drawn over it')
    for on in (True, False):
        s = 'on' if on else 'off'
        yield _skin('common/switch-large-%s.png' % s, widgets.switch(on, widgets.SWITCH_LARGE),
                    'the protection toggle, %s (%s), 64 x 32 control' % (s, '1831' if on else '1830'), three_state=True)
        yield _skin('common/switch-%s.png' % s, widgets.switch(on, widgets.SWITCH_SMALL),
                    'a guard switch, %s (%s), 44 x 24 control' % (s, '1818, 1819, 1821' if on else '1814, 1815, 1817'),
                    three_state=True)
    yield _skin('common/guard-state.png', widgets.guard_state(), 'guard_item three_state_bk (1810-1813): normal = on, '
                'hover = off; 28 px high rows, state text at x 23, title at x 80', three_state=True)
    yield _skin('common/slider-thumb.png', widgets.slider_thumb(), 'slider (1800) "image": the thumb')
    yield _skin('common/slider-track.png', widgets.slider_track(), 'slider (1800) fill image, 32 x 120 control')


def _bars():
    yield _skin('common/progress-bar.png', widgets.progress_bar(), 'progress bar "image" (progress control and '
                'item), 8 px high', nine=(4, 4, 0, 0))
    yield _skin('common/progress-track.png', widgets.progress_track(), 'progress track: the progress control\'s '
                'fill image (stretched; keep the control 300-500 px wide or add a width here)')
    yield _skin('common/list-header.png', widgets.list_header(), 'list header (header_3image), 28 px high',
                three_state=True, nine=widgets.LIST_HEADER_MARGINS)
    yield _skin('common/tab.png', widgets.tab(), 'tab control (tab_3image): the selected tab joins its page',
                three_state=True, nine=widgets.TAB_MARGINS)
    yield _skin('common/combo-button.png', widgets.combo_button(), 'combo box drop-down button (uis_combobox), '
                'stretched into the button area', three_state=True)
    yield _skin('common/card-overlay.png', widgets.card_overlay(), 'a transparent button (fill type 0) laid over a '
                'card: hover and pressed edges and washes', three_state=True, nine=widgets.CARD_MARGINS)


def _main():
    yield _skin('main/bg.png', windows.main_background(), 'Main.xml background (780 x 540): band, ground, '
                'content panel, status strip line; its alpha gives the window its rounded corners')
    yield _skin('main/header.png', windows.main_header(), 'the main band alone (780 x 88), rounded top corners')
    yield _skin('main/status-strip.png', windows.status_strip(), 'the status strip (stretched), 28 px')
    yield _skin('main/logo.png', windows.logo(40, True), 'the shield logo on the main band (40 px)')
    for glyph, key, page in (('magnifier', 'scan', 1601), ('shield', 'protect', 1602), ('update', 'update', 1603)):
        yield _skin('main/tab-%s.png' % key, widgets.page_tab(glyph),
                    'page tab %d (tab_btn, %d x %d): face %d px with the icon, label (14 px) centred by the '
                    'toolkit below it, then %d px of content' % (
                        page, widgets.PAGE_TAB_WIDTH, widgets.page_tab_height(), widgets.PAGE_TAB_FACE,
                        widgets.page_tab_height() - widgets.PAGE_TAB_FACE), three_state=True)
    yield _skin('main/scan-card.png', widgets.card(), 'a scan card (1631-1633) under its card-overlay button, '
                '216 x 96')


def _dialogs():
    yield _skin('dialog/header.png', windows.dialog_header_band(), 'the dialogs\' 40-px band (stretched)')
    yield _skin('dialog/logo.png', windows.logo(20, True), 'the shield logo on a dialog band (20 px)')
    yield _skin('dialog/about-logo.png', windows.logo(64, False), 'the product\'s shield on the about box (64 px)')
    for d in layout.DIALOGS:
        yield _skin('dialog/%s-bg.png' % d.key, windows.dialog_background(d),
                    '%s, %d x %d: band 40, %s' % (d.title, d.size[0], d.size[1],
                                                  'footer %d' % d.footer if d.footer else 'no footer'))
    t = layout.Tip
    yield _skin('tip/bg.png', windows.tip_background(t.size, t.footer), 'TipOnAccess.xml background (300 x 180): '
                'red band 32, white body, footer 48')
    yield _skin('tip/band.png', windows.tip_band(), 'the tip\'s red band alone')


def _icons():
    for name in glyphs.OUTLINE:
        for size in (16, 24):
            yield _skin('icons/%s-%d.png' % (name, size), glyphs.draw_outline(name, size, palette.TEXT_2),
                        'glyph, secondary colour')
            yield _skin('icons/%s-%d-brand.png' % (name, size), glyphs.draw_outline(name, size, palette.BRAND),
                        'glyph, brand colour')
        yield _skin('icons/%s-48.png' % name, widgets.icon_disc(name), 'glyph on a brand-washed disc (cards, pages)')
    for state, (_, _, use) in icons.STATUS.items():
        for size in (16, 24, 48):
            yield _skin('icons/shield-%s-%d.png' % (state, size), icons.status_shield(state, size), use)
    for kind in ('info', 'question', 'warning', 'error'):
        for size in (16, 24, 48):
            c = Canvas(size, size)
            glyphs.filled_sign(c, 0, 0, size, kind)
            yield _skin('icons/sign-%s-%d.png' % (kind, size), c.image(), 'message-box sign: ' + kind)
    yield Art(SKIN + '/icons/scanning.gif', kind='gif', frames=icons.scanning_frames(), frame_ms=110,
              use='the scan animation ("gif" control), 48 x 48 on white, 8 frames')


def _resources():
    yield Art(RES_ZYNVG + '/icon-128-app.ico', kind='icon', images=[icons.app_icon(s) for s in icons.ICON_SIZES],
              resource={'program': 'Zynvg', 'type': 'ICON', 'id': 128}, use='the main window\'s big icon')
    for rid, (name, on, state, frame, use) in sorted(icons.ZYNVG_TRAY.items()):
        yield Art('%s/icon-%d-%s.ico' % (RES_ZYNVG, rid, name), kind='icon',
                  images=[icons.tray_icon(s, on, state, frame) for s in icons.ICON_SIZES],
                  resource={'program': 'Zynvg', 'type': 'ICON', 'id': rid}, use=use)
    yield Art(RES_ZYNRIDAD + '/icon-128-app.ico', kind='icon', images=[icons.viewer_icon(s) for s in icons.ICON_SIZES],
              resource={'program': 'ZynRidad', 'type': 'ICON', 'id': 128}, use='the viewer\'s icon (windows, dialogs)')
    for rid, name, label, colour, pressed, use in (
            (129, 'restore-pressed', '恢复', palette.BRAND, True, 'restore link button, pressed'),
            (130, 'delete', '删除', palette.DANGER, False, 'delete link button, normal'),
            (131, 'delete-pressed', '删除', palette.DANGER, True, 'delete link button, pressed'),
            (132, 'restore', '恢复', palette.BRAND, False, 'restore link button, normal')):
        yield Art('%s/bitmap-%d-%s.bmp' % (RES_ZYNRIDAD, rid, name), widgets.row_button(label, colour, pressed),
                  kind='bitmap', resource={'program': 'ZynRidad', 'type': 'BITMAP', 'id': rid}, use=use + ', 41 x 19')
    yield Art(RES_ZYNRIDAD + '/bitmap-134-header.bmp', widgets.viewer_header(), kind='bitmap',
              resource={'program': 'ZynRidad', 'type': 'BITMAP', 'id': 134},
              use='the quarantine list\'s header background (stretched)')


def build():
    arts = []
    for group in (_buttons, _boxes, _bars, _main, _dialogs, _icons, _resources):
        arts.extend(group())
    names = [a.name for a in arts]
    assert len(names) == len(set(names)), 'two images share a name'
    return arts


def manifest(arts):
    return {
        'about': 'The images of the default skin and the programs\' icon and bitmap resources, drawn by '
                 'app/skin/art/draw.py. skin/ holds PNG files for the folder skin (Skin\\Default); '
                 'skin-package/ holds the same images, under the same names, as 32-bit BMP bytes, which is '
                 'how a .uiz package must carry them; res/ holds the .ico and .bmp files for the resource '
                 'scripts. "cut": "three-state" strips hold normal, hover and pressed side by side; '
                 '"nine_part" gives the img9part_* attributes. Colours are listed with the decimal COLORREF '
                 'that colour attributes take.',
        'colours': {k: {'hex': palette.hex_text(v), 'colorref': palette.colorref(v)} for k, v in palette.NAMED.items()},
        'layout': _layout_record(),
        'images': [a.record() for a in arts],
    }


def _layout_record():
    m, p, v = layout.Main, layout.Protection, layout.Viewer
    return {
        'main': {'size': list(m.size), 'header': list(m.header), 'logo': list(m.logo), 'title_x': m.title_x,
                 'caption_buttons': {k: list(v) for k, v in m.caption.items()},
                 'page_tabs': [list(m.tab_rect(i)) for i in range(3)], 'content': list(m.content),
                 'status_strip': list(m.status), 'home': {
                     'status_shield': list(m.status_shield), 'status_line_x': m.status_line_x,
                     'scan_cards': [list(r) for r in m.scan_cards], 'separator_y': m.separator_y,
                     'info_rows_y': list(m.info_rows)}},
        'dialogs': {d.key: {'size': list(d.size), 'header': list(d.header), 'close': list(d.close),
                            'footer': list(d.footer_rect) if d.footer else None,
                            'buttons_2': [list(r) for r in d.buttons(2)] if d.footer else None}
                    for d in layout.DIALOGS},
        'protection_page': {'toggle': list(p.toggle), 'separator_y': p.separator_y, 'guard_rows_y': list(p.guard_rows),
                            'guard_x': list(p.guard_x), 'level_track': list(p.level_track)},
        'viewer': {'search': list(v.search), 'find_next': list(v.find_next), 'restore_all': list(v.restore_all),
                   'empty_all': list(v.empty_all), 'list': list(v.list), 'header_height': v.header_height,
                   'row_height': v.row_height, 'columns': list(v.columns)},
        'tip': {'size': list(layout.Tip.size), 'band': list(layout.Tip.band), 'close': list(layout.Tip.close),
                'footer_height': layout.Tip.footer},
        'type': {'face': 'WenQuanYi Micro Hei (mapped from 微软雅黑 and 宋体)', 'body': 12, 'title': 18,
                 'status_line': 22, 'page_tab_label': widgets.PAGE_TAB_LABEL_SIZE},
    }


def write_images(arts, out):
    for a in arts:
        path = os.path.join(out, a.name)
        if a.kind == 'skin':
            formats.write(path, formats.png_bytes(a.image))
            formats.write(os.path.join(out, PACKAGE, a.name[len(SKIN) + 1:]), formats.bmp_bytes(a.image))
        elif a.kind == 'gif':
            formats.write(path, formats.gif_bytes(a.frames, a.frame_ms))
        elif a.kind == 'icon':
            formats.write(path, formats.ico_bytes(a.images))
        elif a.kind == 'bitmap':
            formats.write(path, formats.bmp_bytes(a.image))


def manifest_text(m):
    """The manifest as JSON that reads well: one line per colour, per layout block and per image."""
    def one(v):
        return json.dumps(v, ensure_ascii=False)
    parts = ['{', ' "about": %s,' % one(m['about']), ' "colours": {']
    parts += ['  %s: %s%s' % (one(k), one(v), ',' if i < len(m['colours']) - 1 else '') for i, (k, v) in enumerate(m['colours'].items())]
    parts += [' },', ' "layout": {']
    parts += ['  %s: %s%s' % (one(k), one(v), ',' if i < len(m['layout']) - 1 else '') for i, (k, v) in enumerate(m['layout'].items())]
    parts += [' },', ' "images": [']
    parts += ['  %s%s' % (one(r), ',' if i < len(m['images']) - 1 else '') for i, r in enumerate(m['images'])]
    parts += [' ]', '}', '']
    return '\n'.join(parts)


def write_manifest(arts, out):
    path = os.path.join(out, 'manifest.json')
    formats.write(path, manifest_text(manifest(arts)).encode('utf-8'))
    os.utime(path)

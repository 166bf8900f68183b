"""Mocks of windows composed from the drawn images, with the texts the windows show, drawn in the
prefix's face, at the places the layout gives. They are for judging the look before the toolkit
draws the real windows from the skin files; nothing ships them."""

from . import layout, palette, text, widgets
from .raster import new_image

WHITE_QUIET = palette.rgba(palette.WHITE, 190)


def _images(arts):
    return {a.name[len('skin/'):]: a for a in arts if a.kind == 'skin'}


def _state(strip, i):
    return widgets.cut_states(strip)[i]


def _button(out, art, rect, label, colour, state=0, size=12):
    """A button_3image: its state drawn as nine parts at the rectangle's size, the text centred."""
    x0, y0, x1, y1 = rect
    im = widgets.render_nine_part(_state(art.image, state), art.nine, (x1 - x0, y1 - y0), art.tile)
    out.alpha_composite(im, (x0, y0))
    text.draw_in(out, rect, label, size, colour, align='center')


def _caption_buttons(out, img, rects):
    for key, rect in rects.items():
        out.alpha_composite(_state(img['common/caption-%s.png' % key].image, 0), rect[:2])


def main_window(arts):
    img = _images(arts)
    m = layout.Main
    out = img['main/bg.png'].image.copy()

    # the band: logo, title (item 1000) and version, caption buttons
    out.alpha_composite(img['main/logo.png'].image, m.logo[:2])
    text.draw(out, m.title_x, 23, 'Zyn杀毒', 18, palette.WHITE, bold=True)
    text.draw(out, m.title_x, 49, '版本 1.0.0.1', 12, WHITE_QUIET)
    _caption_buttons(out, img, m.caption)

    # the page tabs: 1601 selected, 1603 under the mouse
    for i, (key, label, state) in enumerate((('scan', '病毒查杀', 2), ('protect', '实时防护', 0), ('update', '升级更新', 1))):
        rect = m.tab_rect(i)
        out.alpha_composite(_state(img['main/tab-%s.png' % key].image, state), rect[:2])
        colour = widgets.PAGE_TAB_COLOURS[('normal', 'hover', 'pressed')[state]]
        text.draw_in(out, rect, label, widgets.PAGE_TAB_LABEL_SIZE, colour, align='center')

    # the home page's status
    sx, sy = m.status_shield[:2]
    out.alpha_composite(img['icons/shield-protected-48.png'].image, (sx, sy))
    text.draw(out, m.status_line_x, sy - 1, '您的电脑正受到保护', 22, palette.TEXT, bold=True)
    text.draw(out, m.status_line_x, sy + 31, '实时防护已开启，病毒库已是最新（2024-05-20）', 12, palette.TEXT_2)

    # the scan cards (1631-1633); the quick scan's card under the mouse
    cards = (('bolt', '快速扫描', '扫描系统关键位置'), ('computer', '全盘扫描', '扫描所有磁盘中的文件'),
             ('folder', '自定义扫描', '扫描您指定的文件夹'))
    for i, ((glyph, title, line), rect) in enumerate(zip(cards, m.scan_cards)):
        x0, y0, x1, y1 = rect
        out.alpha_composite(img['main/scan-card.png'].image, (x0, y0))
        out.alpha_composite(img['icons/%s-48.png' % glyph].image, (x0 + 20, y0 + 24))
        text.draw(out, x0 + 84, y0 + 26, title, 16, palette.TEXT, bold=True)
        text.draw(out, x0 + 84, y0 + 52, line, 12, palette.TEXT_2)
        if i == 0:
            ov = img['common/card-overlay.png']
            out.alpha_composite(widgets.render_nine_part(_state(ov.image, 1), ov.nine, (x1 - x0, y1 - y0)), (x0, y0))

    # counts, the last-scan notice and the links
    out.paste(new_image(732 - 48, 1, palette.HAIRLINE), (48, m.separator_y))
    rows = (('file', '发现了 3 个病毒文件，点击查看详细信息', '查看历史'),
            ('box', '隔离区中有 2 个文件', '打开隔离区'),
            ('clock', '上次全盘扫描：2024-05-12，已过 8 天，建议再做一次全盘扫描', None))
    for i, (glyph, line, link) in enumerate(rows):
        y = m.info_rows[0] + i * 24 - 4
        out.alpha_composite(img['icons/%s-16.png' % glyph].image, (48, y))
        text.draw_in(out, (72, y, 600, y + 16), line, 12, palette.TEXT_2)
        if link:
            text.draw_in(out, (600, y, 732, y + 16), link, 12, palette.BRAND, align='right')

    # the status strip
    y0 = m.status[1] + 1
    text.draw_in(out, (16, y0, 500, m.status[3]), '病毒库版本：2024.05.20.03    程序版本：1.0.0.1', 12, palette.TEXT_2)
    text.draw_in(out, (500, y0, 764, m.status[3]), '实时防护：已开启', 12, palette.SAFE, align='right')
    return _on_desktop(out)


def message_box(arts):
    img = _images(arts)
    d = next(x for x in layout.DIALOGS if x.key == 'msg')
    out = img['dialog/msg-bg.png'].image.copy()
    out.alpha_composite(img['dialog/logo.png'].image, (12, 10))
    text.draw_in(out, (40, 0, 300, layout.DIALOG_HEADER), 'Zyn杀毒', 14, palette.WHITE, bold=True)
    out.alpha_composite(_state(img['common/caption-close.png'].image, 0), d.close[:2])
    body_top, body_bottom = layout.DIALOG_HEADER, d.size[1] - d.footer
    mid = (body_top + body_bottom) // 2
    out.alpha_composite(img['icons/sign-question-48.png'].image, (28, mid - 24))
    lines = text.wrap('该操作将终止杀毒过程，您确定要停止吗？', 12, d.size[0] - 96 - 28)
    lh = 20
    y = mid - len(lines) * lh // 2
    for line in lines:
        text.draw_in(out, (96, y, d.size[0] - 28, y + lh), line, 12, palette.TEXT)
        y += lh
    ok, cancel = d.buttons(2)
    _button(out, img['common/btn-primary.png'], ok, '确定', palette.WHITE)
    _button(out, img['common/btn-secondary.png'], cancel, '取消', palette.TEXT)
    return _on_desktop(out)


def _on_desktop(window):
    """The window on a mid-grey desktop with a soft margin, so its edge and corners show."""
    w, h = window.size
    out = new_image(w + 48, h + 48, (0x9A, 0xA3, 0xAE))
    out.alpha_composite(window, (24, 24))
    return out

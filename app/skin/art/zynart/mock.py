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


def _main_frame(img, page):
    """The main window without its page: band, page tabs (page selected, another one under the
    mouse) and status strip."""
    m = layout.Main
    out = img['main/bg.png'].image.copy()

    # the band: logo, title (item 1000) and version, caption buttons
    out.alpha_composite(img['main/logo.png'].image, m.logo[:2])
    text.draw(out, m.title_x, 23, 'Zyn杀毒', 18, palette.WHITE, bold=True)
    text.draw(out, m.title_x, 49, '版本 1.0.0.1', 12, WHITE_QUIET)
    _caption_buttons(out, img, m.caption)

    tabs = (('scan', '病毒查杀'), ('protect', '实时防护'), ('update', '升级更新'))
    for i, (key, label) in enumerate(tabs):
        state = 2 if i == page else (1 if i == (page + 2) % 3 else 0)
        rect = m.tab_rect(i)
        out.alpha_composite(_state(img['main/tab-%s.png' % key].image, state), rect[:2])
        colour = widgets.PAGE_TAB_COLOURS[('normal', 'hover', 'pressed')[state]]
        text.draw_in(out, rect, label, widgets.PAGE_TAB_LABEL_SIZE, colour, align='center')

    y0 = m.status[1] + 1
    text.draw_in(out, (16, y0, 500, m.status[3]), '病毒库版本：2024.05.20.03    程序版本：1.0.0.1', 12, palette.TEXT_2)
    text.draw_in(out, (500, y0, 764, m.status[3]), '实时防护：已开启', 12, palette.SAFE, align='right')
    return out


def main_window(arts):
    """The home page (1601)."""
    img = _images(arts)
    m = layout.Main
    out = _main_frame(img, 0)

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
    for (glyph, line, link), y in zip(rows, m.info_rows):
        out.alpha_composite(img['icons/%s-16.png' % glyph].image, (48, y))
        text.draw_in(out, (72, y, 600, y + 16), line, 12, palette.TEXT_2)
        if link:
            text.draw_in(out, (600, y, 732, y + 16), link, 12, palette.BRAND, align='right')
    return _on_desktop(out)


SLATE = (70, 98, 106)      # the guard items' own text colour


def protection_page(arts):
    """The protection page (1602): the toggle, the guard rows, the level slider."""
    img = _images(arts)
    m, p = layout.Main, layout.Protection
    out = _main_frame(img, 1)
    sx, sy = m.status_shield[:2]
    out.alpha_composite(img['icons/shield-protected-48.png'].image, (sx, sy))
    text.draw(out, m.status_line_x, sy - 1, '实时防护已开启', 22, palette.TEXT, bold=True)
    text.draw(out, m.status_line_x, sy + 31, '文件被打开、复制和运行时都会先经过病毒检查', 12, palette.TEXT_2)
    out.alpha_composite(_state(img['common/switch-large-on.png'].image, 0), p.toggle[:2])
    out.paste(new_image(732 - 48, 1, palette.HAIRLINE), (48, p.separator_y))

    guards = (('实时监控间谍文件', '发现并拦截窃取隐私的间谍程序', True),
              ('使用启发式扫描智能发现未知病毒', '根据行为特征识别尚未收录的新病毒', True),
              ('拦截局域网病毒', '阻止局域网中其他电脑传来的病毒', False))
    gx0, gx1 = p.guard_x
    for (title, line, on), y in zip(guards, p.guard_rows):
        icon = _state(img['common/guard-state.png'].image, 0 if on else 1)
        out.alpha_composite(icon, (gx0, y))
        text.draw_in(out, (gx0 + icon.size[0] + 3, y, gx0 + 80, y + 28), '已开启' if on else '已关闭', 12, SLATE)
        text.draw_in(out, (gx0 + 80, y, gx1 - 52, y + 28), title, 12, SLATE)
        text.draw(out, gx0 + 80, y + 26, line, 12, palette.TEXT_2)
        sw = img['common/switch-%s.png' % ('on' if on else 'off')].image
        out.alpha_composite(_state(sw, 0), (gx1 - widgets.SWITCH_SMALL[0], y + 2))
        if y != p.guard_rows[-1]:
            out.paste(new_image(gx1 - gx0, 1, palette.HAIRLINE), (gx0, y + 52))

    x0, y0, x1, y1 = p.level_track
    text.draw(out, p.level_x, p.guard_rows[0] + 4, '防护级别', 14, palette.TEXT, bold=True)
    out.alpha_composite(img['common/slider-track.png'].image, (x0, y0))
    thumb = img['common/slider-thumb.png'].image
    out.alpha_composite(thumb, (x0 + (32 - thumb.size[0]) // 2, y0 + 4))
    for i, (label, line) in enumerate((('高', '拦截可疑文件'), ('中', '推荐使用'), ('低', '只拦截病毒'))):
        ty = y0 + 4 + i * (y1 - y0 - 8 - 14) // 2
        text.draw_in(out, (x1 + 8, ty - 2, 764, ty + 16), label + '  ' + line, 12, palette.TEXT if i == 0 else palette.TEXT_2)
    return _on_desktop(out)


def detection_tip(arts):
    """The detection tip (TipOnAccess.xml) after a file was cleaned."""
    img = _images(arts)
    t = layout.Tip
    w, h = t.size
    out = img['tip/bg.png'].image.copy()
    text.draw_in(out, (12, 0, 240, layout.TIP_BAND), 'Zyn杀毒发现病毒', 14, palette.WHITE, bold=True)
    out.alpha_composite(_state(img['common/caption-close.png'].image, 0), t.close[:2])
    lines = (('对象：', 'C:\\Users\\lin\\Downloads\\setup_v2.exe'), ('威胁：', 'Win32.Trojan.Agent.abc'), ('信息：', '已清除'))
    y = layout.TIP_BAND + 12
    for label, value in lines:
        lw = text.width(label, 12, bold=True)
        text.draw(out, 16, y, label, 12, palette.TEXT, bold=True)
        text.draw(out, 16 + lw, y, value, 12, palette.TEXT_2 if label != '信息：' else palette.SAFE)
        y += 22
    btn = (w - 16 - 96, h - t.footer + 10, w - 16, h - t.footer + 38)
    _button(out, img['common/btn-secondary.png'], btn, '打开隔离区', palette.TEXT)
    return _on_desktop(out)


def viewer_window(arts):
    """The quarantine viewer (Ridad.xml) with three items, the second one marked."""
    img = _images(arts)
    d = next(x for x in layout.DIALOGS if x.key == 'viewer')
    v = layout.Viewer
    w, h = d.size
    out = img['dialog/viewer-bg.png'].image.copy()
    out.alpha_composite(img['dialog/logo.png'].image, (12, 10))
    text.draw_in(out, (40, 0, 300, layout.DIALOG_HEADER), 'Zyn杀毒文件恢复区', 14, palette.WHITE, bold=True)
    out.alpha_composite(_state(img['common/caption-min.png'].image, 0), (d.close[0] - 32, d.close[1]))
    out.alpha_composite(_state(img['common/caption-close.png'].image, 0), d.close[:2])

    x0, y0, x1, y1 = v.search
    out.paste(new_image(x1 - x0, y1 - y0, palette.BORDER), (x0, y0))
    out.paste(new_image(x1 - x0 - 2, y1 - y0 - 2, palette.PANEL), (x0 + 1, y0 + 1))
    text.draw_in(out, (x0 + 8, y0, x1, y1), 'Downloads', 12, palette.TEXT)
    _button(out, img['common/btn-secondary.png'], v.find_next, '查找下一个', palette.TEXT)
    _button(out, img['common/btn-primary.png'], v.restore_all, '全部恢复', palette.WHITE)
    _button(out, img['common/btn-danger.png'], v.empty_all, '清空隔离区', palette.WHITE)

    lx0, ly0, lx1, ly1 = v.list
    out.paste(new_image(lx1 - lx0, ly1 - ly0, palette.PANEL), (lx0, ly0))
    hb = [a for a in arts if a.name.endswith('bitmap-134-header.bmp')][0].image
    hh = v.header_height
    out.paste(hb.resize((lx1 - lx0 - 2, hh - 2)), (lx0 + 1, ly0 + 1))
    edge = (212, 222, 230)
    for rect in ((lx0, ly0, lx1, ly0 + 1), (lx0, ly0 + hh - 1, lx1, ly0 + hh), (lx0, ly0, lx0 + 1, ly0 + hh), (lx1 - 1, ly0, lx1, ly0 + hh)):
        out.paste(new_image(rect[2] - rect[0], rect[3] - rect[1], edge), rect[:2])
    x = lx0
    for i, (title, cw) in enumerate(zip(('隔离内容', '隔离原因', '处理时间', '操作'), v.columns)):
        if i:
            out.paste(new_image(1, hh - 10, (200, 200, 200)), (x, ly0 + 5))
        text.draw_in(out, (x + (10 if i == 3 else 5), ly0, x + cw - 5, ly0 + hh), title, 12, palette.TEXT)
        x += cw
    rows = (('C:\\Users\\lin\\Downloads\\setup_v2.exe', 'Win32.Trojan.Agent', '2024-05-20 14:32'),
            ('D:\\工作\\报表\\季度汇总.xls', 'EICAR-Test-File', '2024-05-19 09:05'),
            ('C:\\Windows\\Temp\\~df3a.tmp', 'Gen.Variant.Kazy', '2024-05-12 21:47'))
    bitmaps = {n: [a for a in arts if a.name.endswith(n)][0].image for n in ('132-restore.bmp', '130-delete.bmp')}
    for r, cells in enumerate(rows):
        ry = ly0 + hh + r * v.row_height
        ground = (255, 253, 208) if r == 1 else ((246, 246, 246) if r % 2 == 0 else (255, 255, 255))
        out.paste(new_image(lx1 - lx0 - 2, v.row_height, ground), (lx0 + 1, ry))
        x = lx0
        for text_, cw in zip(cells, v.columns):
            shown = text_
            while text.width(shown, 12) > cw - 10 and len(shown) > 1:
                shown = shown[:-2] + '…'
            text.draw_in(out, (x + 5, ry, x + cw, ry + v.row_height), shown, 12, palette.TEXT)
            x += cw
        by = ry + (v.row_height - 19) // 2
        out.paste(bitmaps['132-restore.bmp'].convert('RGB'), (x + 6, by))
        out.paste(bitmaps['130-delete.bmp'].convert('RGB'), (x + 6 + 41 + 6, by))
    for rect in ((lx0, ly0, lx1, ly0 + 1), (lx0, ly1 - 1, lx1, ly1), (lx0, ly0, lx0 + 1, ly1), (lx1 - 1, ly0, lx1, ly1)):
        out.paste(new_image(rect[2] - rect[0], rect[3] - rect[1], palette.BORDER), rect[:2])
    for rect in ((lx0, ly0, lx1, ly0 + 1), (lx0, ly0, lx0 + 1, ly0 + hh), (lx1 - 1, ly0, lx1, ly0 + hh)):
        out.paste(new_image(rect[2] - rect[0], rect[3] - rect[1], edge), rect[:2])
    text.draw_in(out, (16, h - d.footer + 1, w - 16, h), '隔离区中共有 3 个文件，恢复的文件会加入信任列表', 12, palette.TEXT_2)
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

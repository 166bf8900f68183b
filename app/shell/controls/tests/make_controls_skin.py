#!/usr/bin/python3
"""Writes the skin of the program controls' test dialog:

    make_controls_skin.py ARTDIR OUTDIR

OUTDIR/skin/Default/    the skin "Default" (language 2052): its language list and table, item
                        templates of the list rows, Controls.xml (one control of every type the
                        program's factory makes, in the look of the product) and its images, from
                        the art kit's output ARTDIR and drawn here
OUTDIR/custom/C1/       the custom entry that completes it: anim/custom-only.gif, and a damaged
                        anim/scan.gif that the skin's own anim/scan.gif stands behind

The ids are those of ControlsDialog.h."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..', '..', '..'))
sys.path.insert(0, os.path.join(TOP, 'app', 'skin', 'art'))
sys.path.insert(0, os.path.join(TOP, 'app', 'skin', 'product'))

import make_skin  # noqa: E402
from make_skin import Window, cr  # noqa: E402
from zynart import formats, icons, layout, palette, program_controls, widgets  # noqa: E402

SIZE = (780, 560)
TEXTS = {
    'Controls.Title': '程序控件一览',
    'Update.Auto': '自动升级',
    'Update.Manual': '手动升级',
    'Update.Everyday': '每天定时升级',
}

# Control ids (ControlsDialog.h).
GUARD_ON, GUARD_OFF, GUARD_DISABLED = 1810, 1811, 1812
SLIDER = 1800
ICON_LABEL, ICON_BUTTON, LINK, UPDATE_MODE, UPDATE_BUTTON = 1701, 1702, 1703, 1704, 1705
TABS = (1601, 1602, 1603)
SETTINGS = (1501, 1502, 1503)
COMBO, LIST, SAFE_LIST, UNINSTALL_LIST, HOLDER = 1510, 1511, 1512, 1513, 1514
GIF_SKIN, GIF_CUSTOM, GIF_MISSING = 1901, 1902, 1903
WRONG_CASE = 1999


def uses(skin, attrs):
    """Enters the kit's images that the attributes name into the skin."""
    for value in attrs.values():
        if isinstance(value, str) and value.endswith('.png') and value not in skin.made:
            skin.size_of(value)


def ctrl(w, kind, cid, x, y, width, height, **more):
    uses(w.skin, more)
    w.add('win32_ctrl', ctrl_name=kind, ctrl_id=cid, x=x, y=y, width=width, height=height, **more)


def card(w, x, y, width, height, title):
    w.fill(x, y, width, height, palette.HAIRLINE)
    w.fill(x + 1, y + 1, width - 2, height - 2, palette.PANEL)
    w.label(x + 16, y + 12, width - 32, 22, title, 14, palette.TEXT, True)


def protection_card(skin, w):
    x0, y0 = 16, 56
    card(w, x0, y0, 364, 488, '实时防护')
    guard = dict(three_state_bk='common/guard-state.png', on='已开启', off='已关闭')
    for cid, y, title in ((GUARD_ON, 94, '文件实时监控'), (GUARD_OFF, 126, '邮件监控'), (GUARD_DISABLED, 158, '网页防护')):
        ctrl(w, 'guard_item', cid, 32, y, 332, widgets.CONTROL_HEIGHT, title=title, **guard)
    w.fill(32, 198, 332, 1, palette.HAIRLINE)

    w.label(32, 210, 300, 22, '防护级别', 14, palette.TEXT, True)
    track_h = 120
    ctrl(w, 'slider', SLIDER, 40, 240, 32, track_h, filltype=2, fillvalue='common/slider-track.png',
         image='common/slider-thumb.png')
    for y, level, line in ((244, '高', '拦截一切可疑程序'), (292, '中', '推荐：兼顾安全与速度'), (340, '低', '只拦截已知病毒')):
        w.label(84, y, 30, 20, level, 12, palette.TEXT, True)
        w.label(108, y, 240, 20, line, 12, palette.TEXT_2)
    w.fill(32, 374, 332, 1, palette.HAIRLINE)

    w.label(32, 386, 300, 22, '病毒库', 14, palette.TEXT, True)
    ctrl(w, 'ico_txt_btn', ICON_LABEL, 32, 416, 200, 20, image='icons/shield-protected-16.png', text='病毒库已是最新版本',
         txt_cr_normal=cr(palette.SAFE), can_click=0)
    ctrl(w, 'link_button', LINK, 236, 416, 128, 20, text='查看升级日志', txt_h_align=2, txt_cr_normal=cr(palette.BRAND))
    ctrl(w, 'ico_txt_btn', ICON_BUTTON, 32, 444, 200, 20, image='icons/clock-16-brand.png', text='升级方式：',
         txt_cr_normal=cr(palette.TEXT_2))
    ctrl(w, 'update_type_show', UPDATE_MODE, 110, 444, 160, 20, txt_color=cr(palette.TEXT), txt_v_align=4)
    strip = skin.sized_strip('controls/btn-update-168x36.png', 'common/btn-primary-large.png', widgets.BUTTON_MARGINS,
                             (168, 36))
    ctrl(w, 'update_btn', UPDATE_BUTTON, 32, 484, 168, 36, three_state_bk=strip, image='controls/update-icon.png',
         btn_txt='立即升级', txt_cr_normal=cr(palette.WHITE), txt_cr_hover=cr(palette.WHITE),
         txt_cr_click=cr(palette.WHITE), font_px=14, font_weight=700)


def pages_card(skin, w):
    x0, y0 = 396, 56
    card(w, x0, y0, 368, 488, '页面与设置')
    colours = {k: cr(v) for k, v in widgets.PAGE_TAB_COLOURS.items()}
    for i, (cid, key, label) in enumerate(zip(TABS, ('scan', 'protect', 'update'), ('病毒查杀', '实时防护', '升级'))):
        ctrl(w, 'tab_btn', cid, 412 + i * widgets.PAGE_TAB_WIDTH, 92, widgets.PAGE_TAB_WIDTH, widgets.page_tab_height(),
             three_state_bk='main/tab-%s.png' % key, text=label, txt_h_align=1, txt_cr_normal=colours['normal'],
             txt_cr_hover=colours['hover'], txt_cr_click=colours['pressed'], font_px=widgets.PAGE_TAB_LABEL_SIZE)

    sw, sh = program_controls.SETTING_BUTTON
    for i, (cid, label) in enumerate(zip(SETTINGS, ('常规设置', '查杀设置', '升级设置'))):
        ctrl(w, 'setting_button', cid, 412, 188 + i * sh, sw, sh, three_state_bk='controls/setting-button.png',
             btn_str=label)
    ctrl(w, 'combo_box', COMBO, 596, 188, 152, 160)
    ctrl(w, 'gif', GIF_SKIN, 596, 228, 48, 48, image='anim/scan.gif')
    w.label(652, 240, 96, 24, '正在扫描…', 12, palette.TEXT_2)

    fills = {}
    for key, colour in (('1', palette.PANEL), ('2', (0xF7, 0xF9, 0xFC)), ('sel', palette.BRAND_TINT),
                        ('hover', (0xF3, 0xF7, 0xFD))):
        fills['item_filltype_' + key] = 1
        fills['item_fillvalue_' + key] = cr(colour)
    w.fill(412, 304, 336, 110, palette.HAIRLINE)
    ctrl(w, 'listctrl', LIST, 413, 305, 334, 108, filltype=1, fillvalue=cr(palette.PANEL), item_height=28,
         item_enable_sel=1, item_enable_hover=1, **fills)
    ctrl(w, 'list_holder_dummy', HOLDER, 412, 304, 20, 20)
    w.fill(412, 424, 160, 104, palette.HAIRLINE)
    ctrl(w, 'safe_list_tree', SAFE_LIST, 413, 425, 158, 102, header='可信程序')
    w.fill(584, 424, 164, 104, palette.HAIRLINE)
    ctrl(w, 'listbox_uninstall', UNINSTALL_LIST, 585, 425, 162, 102, filltype=1, fillvalue=cr(palette.PANEL), **fills)

    # Off the window: the GIF of the custom entry, a missing one, and a type that is not ours.
    ctrl(w, 'gif', GIF_CUSTOM, SIZE[0] + 10, 10, 48, 48, image='anim/custom-only.gif')
    ctrl(w, 'gif', GIF_MISSING, SIZE[0] + 10, 70, 48, 48, image='anim/missing.gif')
    ctrl(w, 'Link_Button', WRONG_CASE, SIZE[0] + 10, 130, 80, 20, text='x')


def controls_window(skin):
    w = Window(skin, *SIZE)
    w.fill(0, 0, SIZE[0], SIZE[1], palette.GROUND)
    uses(skin, {'band': 'dialog/header.png'})
    w.add('panel', x=0, y=0, width=SIZE[0], height=layout.DIALOG_HEADER, filltype=2, fillvalue='dialog/header.png',
          hittest=1)
    w.image(14, 10, 'dialog/logo.png')
    w.label(44, 0, 600, layout.DIALOG_HEADER, TEXTS['Controls.Title'], 14, palette.WHITE, True)
    protection_card(skin, w)
    pages_card(skin, w)
    return w


def templates():
    text = 'txt_v_align="4" font_name="%s" font_px="12"' % make_skin.FONT
    row = ('  <listitem_controls_row width="334" height="28" event="select">'
           '<panel id="1000" x="0" y="0" width="220" height="28" filltype="0" resize_x_mode="1">'
           '<string_item id="1001" x="10" y="0" width="206" height="28" resize_x_mode="0" txt_color="%d" %s/></panel>'
           '<panel id="2000" x="220" y="0" width="114" height="28" filltype="0" resize_x_mode="1">'
           '<string_item id="2001" x="10" y="0" width="100" height="28" resize_x_mode="0" txt_color="%d" %s/></panel>'
           '<bind attrib="name" item_id="1001" item_attrib="text"/>'
           '<bind attrib="state" item_id="2001" item_attrib="text"/>'
           '</listitem_controls_row>\n') % (cr(palette.TEXT), text, cr(palette.SAFE), text)
    box = ('  <listitem_controls_uninstall width="162" height="34" resize_x_mode="0" event="select">'
           '<panel id="1" x="10" y="13" width="8" height="8" filltype="1" fillvalue="%d"/>'
           '<string_item id="2" x="26" y="0" width="130" height="34" resize_x_mode="0" txt_color="%d" %s/>'
           '<bind attrib="name" item_id="2" item_attrib="text"/>'
           '</listitem_controls_uninstall>\n') % (cr(palette.WARNING), cr(palette.TEXT), text)
    return '<?xml version="1.0" encoding="UTF-8"?>\n<CustomReg>\n' + row + box + '</CustomReg>\n'



def build(art):
    skin = make_skin.Skin(art)
    files = {'skin/Default/LanguageList.xml': make_skin.language_list().encode('utf-8')}
    folder = 'skin/Default/%d/' % make_skin.LANGUAGE
    files[folder + 'LanguageString.xml'] = make_skin.language_table(TEXTS).encode('utf-8')
    files[folder + 'CustomReg.xml'] = templates().encode('utf-8')
    skin.made['controls/setting-button.png'] = program_controls.setting_button()
    skin.made['controls/update-icon.png'] = program_controls.button_icon('update')
    files[folder + 'Controls.xml'] = controls_window(skin).xml().encode('utf-8')
    for name, source in skin.copied.items():
        with open(source, 'rb') as f:
            files['skin/Default/' + name] = f.read()
    for name, image in skin.made.items():
        files['skin/Default/' + name] = formats.png_bytes(image)
    with open(os.path.join(art, 'skin', 'icons', 'scanning.gif'), 'rb') as f:
        gif = f.read()
    files['skin/Default/anim/scan.gif'] = gif
    files['custom/C1/LanguageList.xml'] = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<LanguageList>\n'
        '  <Language key="Default" code="0" file="c"/>\n</LanguageList>\n').encode('utf-8')
    files['custom/C1/anim/custom-only.gif'] = gif
    files['custom/C1/anim/scan.gif'] = b'GIF89a damaged: no screen, no frames'
    return files


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    art, out = argv[1], argv[2]
    for name, content in build(art).items():
        formats.write(os.path.join(out, *name.split('/')), content)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

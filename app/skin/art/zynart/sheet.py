"""The contact sheet: every image at 100 % on the ground colour, labelled with its name, size and
cut; nine-part images also drawn at a working size the way the toolkit stretches them; the
icon resources on light and dark taskbar strips."""

from . import icons, palette, text, widgets
from .raster import composite_over, new_image

WIDTH = 1640
PAD = 24
GAP = 20
LABEL = 11
DARK_TASKBARS = ((0x1F, 0x1F, 0x1F), (0x1C, 0x3A, 0x6B))


class _Flow:
    """Places tiles left to right in rows, each tile an image with a label under it."""

    def __init__(self):
        self.rows = []          # (title, [tiles]) or tiles

    def section(self, title):
        self.rows.append(('section', title))

    def tile(self, image, *labels):
        self.rows.append(('tile', image, labels))

    def render(self):
        placed = []
        x, y, row_h = PAD, PAD, 0
        for item in self.rows:
            if item[0] == 'section':
                if row_h:
                    y += row_h + GAP
                y += 8 if placed else 0
                placed.append(('section', item[1], PAD, y))
                x, row_h = PAD, 0
                y += 34
                continue
            _, im, labels = item
            w = max([im.size[0]] + [text.width(s, LABEL) for s in labels])
            h = im.size[1] + 6 + len(labels) * 15
            if x + w > WIDTH - PAD and x > PAD:
                x, y, row_h = PAD, y + row_h + GAP, 0
            placed.append(('tile', im, labels, x, y))
            x += w + GAP
            row_h = max(row_h, h)
        height = y + row_h + PAD
        out = new_image(WIDTH, height, palette.GROUND)
        for p in placed:
            if p[0] == 'section':
                _, title, sx, sy = p
                text.draw(out, sx, sy, title, 16, palette.TEXT, bold=True)
                out.paste(new_image(WIDTH - 2 * PAD, 1, palette.HAIRLINE), (sx, sy + 26))
                continue
            _, im, labels, tx, ty = p
            out.alpha_composite(im, (tx, ty))
            for i, s in enumerate(labels):
                text.draw(out, tx, ty + im.size[1] + 6 + i * 15, s, LABEL, palette.TEXT if i == 0 else palette.TEXT_2)
        return out


def _short(name):
    return name.split('/', 1)[1] if name.startswith('skin/') else name


def _cut_label(a):
    parts = ['%d x %d' % a.size]
    if a.three_state:
        parts.append('3 states of %d' % (a.size[0] // 3))
    if a.nine:
        parts.append('9-part %s' % ','.join(str(v) for v in a.nine))
    return ', '.join(parts)


def _nine_preview(a):
    """The three states of a nine-part strip drawn at a working width, side by side."""
    states = widgets.cut_states(a.image) if a.three_state else [a.image]
    w, h = a.size[0] // (3 if a.three_state else 1), a.size[1]
    target = (max(96, w * 4), h)
    gap = 8
    label, colours = _sample_text(a)
    if '/btn-' in a.name:
        # the toolkit's disabled look: the normal state in grey scale, the text in 0xC0C0C0
        grey = states[0].convert('LA').convert('RGBA')
        states = states + [grey]
        colours = tuple(colours) + ((0xC0, 0xC0, 0xC0),)
    out = new_image(len(states) * (target[0] + gap) - gap, h)
    for i, s in enumerate(states):
        x = i * (target[0] + gap)
        out.alpha_composite(widgets.render_nine_part(s, a.nine, target, a.tile), (x, 0))
        if label:
            text.draw_in(out, (x, 0, x + target[0], h), label, 12, colours[i],
                         align='left' if 'list-header' in a.name else 'center', pad=8)
    return out


def _ground(a):
    """White art (caption glyphs, the logo on the bands) is shown on the brand colour."""
    return palette.BRAND if ('/caption-' in a.name or a.name.endswith('/logo.png')) else None


def _on(image, ground):
    return composite_over(image, ground) if ground else image


def _sample_text(a):
    """The text a button strip carries in the preview, and its colours by state."""
    if 'btn-secondary' in a.name:
        return '取消', (palette.TEXT, palette.BRAND, palette.BRAND_DARK)
    if '/btn-' in a.name:
        return '确定', (palette.WHITE,) * 3
    if 'list-header' in a.name:
        return '文件路径', (palette.TEXT,) * 3
    if '/tab.png' in a.name:
        return '常规设置', (palette.TEXT_2, palette.TEXT, palette.BRAND)
    return None, None


def _page_tab_preview(a, label):
    states = widgets.cut_states(a.image)
    w, h = states[0].size
    out = new_image(3 * w + 16, h, palette.GROUND)
    for i, (s, colour) in enumerate(zip(states, (widgets.PAGE_TAB_COLOURS[k] for k in ('normal', 'hover', 'pressed')))):
        out.alpha_composite(s, (i * (w + 8), 0))
        text.draw_in(out, (i * (w + 8), 0, i * (w + 8) + w, h), label, widgets.PAGE_TAB_LABEL_SIZE, colour, align='center')
    return out


def _icon_row(images, grounds):
    """The sizes of an icon side by side, on each of the grounds in turn (one band each)."""
    w = sum(i.size[0] for i in images) + 8 * (len(images) + 1)
    h = max(i.size[1] for i in images) + 16
    out = new_image(w, h * len(grounds))
    for g, ground in enumerate(grounds):
        band = new_image(w, h, ground)
        x = 8
        for im in images:
            band.alpha_composite(im, (x, 8 + (h - 16 - im.size[1])))
            x += im.size[0] + 8
        out.paste(band, (0, g * h))
    return out


def contact_sheet(arts):
    f = _Flow()
    by_group = {}
    for a in arts:
        group = a.name.split('/')[1] if a.name.startswith('skin/') else 'res'
        by_group.setdefault(group, []).append(a)

    f.section('Controls: three-state strips (normal, hover, pressed) and nine-part frames')
    for a in by_group['common']:
        ground = _ground(a)
        f.tile(_on(a.image, ground), _short(a.name), _cut_label(a) + (', on the band' if ground else ''))
        if a.nine and a.size[0] < 200:
            f.tile(_nine_preview(a), _short(a.name) + ' drawn as nine parts',
                   'at %d px%s' % (max(96, a.size[0] // 3 * 4), ', then disabled' if '/btn-' in a.name else ''))

    f.section('The main window')
    for a in by_group['main']:
        f.tile(_on(a.image, _ground(a)), _short(a.name), _cut_label(a))
    labels = {'scan': '病毒查杀', 'protect': '实时防护', 'update': '升级更新'}
    for a in by_group['main']:
        key = a.name.rsplit('tab-', 1)[-1][:-4]
        if key in labels:
            f.tile(_page_tab_preview(a, labels[key]), _short(a.name) + ' with its label', 'normal, hover, selected')

    f.section('Dialogs and the detection tip')
    for a in by_group['dialog'] + by_group['tip']:
        f.tile(_on(a.image, _ground(a)), _short(a.name), _cut_label(a))

    f.section('Glyphs at 16 and 24 px (secondary, brand) and 48 px; status shields; message-box signs')
    glyph_sets = {}
    for a in by_group['icons']:
        if a.kind == 'gif':
            continue
        stem = a.name.split('/')[-1].rsplit('.', 1)[0]
        base = stem.replace('-brand', '').rsplit('-', 1)[0]
        glyph_sets.setdefault(base, []).append(a.image)
    for base, images in glyph_sets.items():
        f.tile(_icon_row(images, [palette.PANEL]), base)
    for a in by_group['icons']:
        if a.kind == 'gif':
            f.tile(_icon_row(a.frames, [palette.PANEL]), _short(a.name), '%d frames of %d ms' % (len(a.frames), a.frame_ms))

    f.section('Icon resources (16, 24, 32, 48 px) on the ground, a dark and a blue taskbar; viewer bitmaps')
    for a in by_group['res']:
        if a.kind == 'icon':
            f.tile(_icon_row(sorted(a.images, key=lambda i: i.size[0]), [palette.GROUND] + list(DARK_TASKBARS)),
                   '%s %d' % (a.resource['program'], a.resource['id']), a.name.split('/')[-1])
    for a in by_group['res']:
        if a.kind == 'bitmap':
            shown = composite_over(a.image, palette.WHITE)
            f.tile(shown, '%s %d' % (a.resource['program'], a.resource['id']), a.name.split('/')[-1], _cut_label(a))

    f.section('The tray in motion: scan frames 1-4 and update frames 1-2, protection on and off, at 16 px')
    seq = []
    for on in (True, False):
        row = [icons.tray_icon(16, on, 'idle')] + [icons.tray_icon(16, on, 'quiet')] + \
              [icons.tray_icon(16, on, 'update', i) for i in (1, 2)] + [icons.tray_icon(16, on, 'scan', i) for i in (1, 2, 3, 4)]
        seq.append(_icon_row(row, [palette.GROUND] + list(DARK_TASKBARS)))
    f.tile(seq[0], 'protection on: idle, quiet, update 1-2, scan 1-4')
    f.tile(seq[1], 'protection off: idle, quiet, update 1-2, scan 1-4')
    return f.render()

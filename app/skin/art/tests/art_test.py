#!/usr/bin/python3
"""Runs the skin's image generator twice into the build folder and checks what the programs and
the skin files rely on: every manifest entry exists with its size; three-state strips divide
into three; nine-part margins fit their state; icons hold 16, 32 and 48 px images of 32 bits;
alpha is there where the manifest says; window backgrounds have a binary region with cut
corners; the resource ids are all there; the two runs are byte-identical. The contact sheet
and the mocks are copied to screenshots/app/ to be looked at.

    art_test.py path/to/draw.py
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import unittest

from PIL import Image

DRAW = None
WORK = None
RUN_A = RUN_B = None
MANIFEST = None


def setUpModule():
    global WORK, RUN_A, RUN_B, MANIFEST
    WORK = os.path.join(os.environ['ZYN_BINARY_DIR'], 'skinart-test')
    shutil.rmtree(WORK, ignore_errors=True)
    RUN_A, RUN_B = os.path.join(WORK, 'a'), os.path.join(WORK, 'b')
    runs = [subprocess.Popen([sys.executable, DRAW, out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            for out in (RUN_A, RUN_B)]
    for p in runs:
        output = p.communicate(timeout=100)[0]
        if p.returncode != 0:
            raise RuntimeError('draw.py failed:\n' + output.decode('utf-8', 'replace'))
    with open(os.path.join(RUN_A, 'manifest.json'), encoding='utf-8') as f:
        MANIFEST = json.load(f)
    shots = os.path.join(os.environ['ZYN_BINARY_DIR'], 'screenshots', 'app')
    os.makedirs(shots, exist_ok=True)
    sheets = sorted(n for n in os.listdir(RUN_A) if n == 'contact.png' or (n.startswith('mock-') and n.endswith('.png')))
    for name in ('contact.png', 'mock-main.png', 'mock-dialog.png'):
        if name not in sheets:
            raise RuntimeError(name + ' was not drawn')
    for name in sheets:
        shutil.copyfile(os.path.join(RUN_A, name), os.path.join(shots, name))


# -- independent readers of the headers ---------------------------------------------------------

def png_header(data):
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    w, h, depth, colour_type = struct.unpack('>IIBB', data[16:26])
    return w, h, depth, colour_type


def bmp_header(data):
    """(width, height, bits per pixel, compression, pixel bytes) of a BMP file."""
    assert data[:2] == b'BM', 'not a BMP'
    offset = struct.unpack('<I', data[10:14])[0]
    size, w, h, planes, bpp, compression = struct.unpack('<IiiHHI', data[14:34])
    return w, abs(h), bpp, compression, data[offset:offset + w * abs(h) * bpp // 8]


def ico_entries(data):
    """[(width, height, bits per pixel of the DIB)] of an .ico file."""
    reserved, kind, count = struct.unpack('<HHH', data[:6])
    assert (reserved, kind) == (0, 1), 'not an icon file'
    entries = []
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack('<BBBBHHII', data[6 + 16 * i:22 + 16 * i])
        dib_w, dib_h, _, bpp = struct.unpack('<iiHH', data[offset + 4:offset + 16])
        assert dib_w == (w or 256) and dib_h == 2 * (h or 256), 'DIB size differs from the directory'
        entries.append((w or 256, h or 256, bpp))
    return entries


def read(run, name):
    with open(os.path.join(run, name), 'rb') as f:
        return f.read()


def images(kind=None):
    return [e for e in MANIFEST['images'] if kind is None or e['kind'] == kind]


class Manifest(unittest.TestCase):
    def test_every_entry_exists_with_its_size(self):
        for e in images():
            with self.subTest(e['name']):
                data = read(RUN_A, e['name'])
                if e['kind'] == 'skin':
                    w, h, depth, colour_type = png_header(data)
                    self.assertEqual((depth, colour_type), (8, 6), 'skin PNGs are 8-bit RGBA')
                    pw, ph, bpp, compression, _ = bmp_header(read(RUN_A, e['package']))
                    self.assertEqual((pw, ph, bpp, compression), (w, h, 32, 0), 'package BMP: same size, 32-bit BI_RGB')
                elif e['kind'] == 'bitmap':
                    w, h, bpp, compression, _ = bmp_header(data)
                    self.assertEqual((bpp, compression), (32, 0))
                elif e['kind'] == 'gif':
                    self.assertEqual(data[:6], b'GIF89a')
                    w, h = struct.unpack('<HH', data[6:10])
                    with Image.open(os.path.join(RUN_A, e['name'])) as gif:
                        self.assertEqual(gif.n_frames, e['frames'])
                else:
                    w = h = max(x[0] for x in ico_entries(data))
                self.assertEqual([w, h], e['size'])

    def test_strips_cut_into_three_and_margins_fit(self):
        strips = [e for e in images('skin') if e.get('cut') == 'three-state']
        self.assertGreater(len(strips), 20)
        for e in strips:
            with self.subTest(e['name']):
                w, h = e['size']
                self.assertEqual(w % 3, 0, 'a strip whose width is not a multiple of 3 is not cut')
                self.assertEqual(e['state_size'], [w // 3, h])
        for e in images('skin'):
            if 'nine_part' in e:
                with self.subTest(e['name']):
                    n = e['nine_part']
                    sw, sh = e.get('state_size', e['size'])
                    self.assertLess(n['left'] + n['right'], sw, 'no centre column left')
                    self.assertLessEqual(n['top'] + n['bottom'], sh)

    def test_icons_hold_the_sizes_windows_asks_for(self):
        for e in images('icon'):
            with self.subTest(e['name']):
                entries = ico_entries(read(RUN_A, e['name']))
                sizes = sorted(w for w, _, _ in entries)
                for size in (16, 32, 48):
                    self.assertIn(size, sizes)
                self.assertEqual(sizes, e['sizes'])
                self.assertTrue(all(bpp == 32 for _, _, bpp in entries), '32-bit DIBs with alpha')

    def test_alpha_is_there_where_promised(self):
        for e in images('skin') + images('bitmap'):
            with self.subTest(e['name']):
                path = e['package'] if e['kind'] == 'skin' else e['name']
                _, _, _, _, pixels = bmp_header(read(RUN_A, path))
                alpha = pixels[3::4]
                self.assertGreater(max(alpha), 0, 'an image with no visible pixel')
                if e['alpha'] == 'shaped':
                    self.assertLess(min(alpha), 255, 'promised transparent pixels are opaque')
                else:
                    self.assertEqual(min(alpha), 255)
                if e['kind'] == 'skin':
                    with Image.open(os.path.join(RUN_A, e['name'])) as png:
                        png.load()
                    self.assertEqual(png.mode, 'RGBA')
                    self.assertEqual(alpha, _png_alpha_bottom_up(png), 'the package BMP carries the PNG\'s alpha')

    def test_window_backgrounds_cut_their_corners_with_a_binary_region(self):
        backgrounds = [e for e in images('skin') if e['name'].endswith('-bg.png') or e['name'].endswith('/bg.png')]
        self.assertGreaterEqual(len(backgrounds), 9)
        for e in backgrounds:
            with self.subTest(e['name']):
                with Image.open(os.path.join(RUN_A, e['name'])) as im:
                    im.load()
                w, h = im.size
                a = im.getchannel('A')
                self.assertEqual(set(a.getdata()) - {0, 255}, set(), 'the window region is binary')
                for corner in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                    self.assertEqual(a.getpixel(corner), 0, 'corner %s is outside the window' % (corner,))
                for inside in ((w // 2, 0), (0, h // 2), (w // 2, h // 2), (6, 6)):
                    self.assertEqual(a.getpixel(inside), 255)

    def test_every_resource_id_is_there(self):
        got = {(r['program'], r['type'], r['id']): e for e in images() for r in [e.get('resource')] if r}
        wanted = [('Zynvg', 'ICON', i) for i in range(128, 145)] + [('ZynRidad', 'ICON', 128)] + \
                 [('ZynRidad', 'BITMAP', i) for i in (129, 130, 131, 132, 134)]
        for key in wanted:
            self.assertIn(key, got)
        for i in (129, 130, 131, 132):
            self.assertEqual(got[('ZynRidad', 'BITMAP', i)]['size'], [41, 19], 'the list\'s link buttons are 41 x 19')
        main = next(e for e in images('skin') if e['name'] == 'skin/main/bg.png')
        self.assertEqual(main['size'], [780, 540])

    def test_two_runs_are_byte_identical(self):
        def files(root):
            found = {}
            for base, _, names in os.walk(root):
                for n in names:
                    p = os.path.join(base, n)
                    found[os.path.relpath(p, root)] = p
            return found
        a, b = files(RUN_A), files(RUN_B)
        self.assertEqual(sorted(a), sorted(b))
        listed = {e['name'] for e in images()} | {e['package'] for e in images('skin')}
        self.assertLessEqual(listed, set(a), 'every listed file was written')
        differing = [n for n in a if read(RUN_A, n) != read(RUN_B, n)]
        self.assertEqual(differing, [])


def _png_alpha_bottom_up(png):
    """The PNG's alpha rows in BMP order (bottom row first), to compare with the package BMP."""
    w, h = png.size
    a = png.getchannel('A').tobytes()
    return b''.join(a[y * w:(y + 1) * w] for y in range(h - 1, -1, -1))


if __name__ == '__main__':
    DRAW = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

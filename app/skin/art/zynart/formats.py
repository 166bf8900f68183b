"""Writers of the files the programs load: PNG for the folder skin, 32-bit BMP with straight
alpha in the fourth byte (skin packages decode every image as BMP; resources take BMP), and
.ico files whose every image is a 32-bit DIB with its AND mask (what Windows XP reads; windres
copies the entries into the resource as they are). All writers are deterministic."""

import io
import os
import struct


def _bgra_rows_bottom_up(image):
    w, h = image.size
    raw = image.convert('RGBA').tobytes()
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray(raw[y * w * 4:(y + 1) * w * 4])
        row[0::4], row[2::4] = row[2::4], row[0::4]
        rows.append(bytes(row))
    return b''.join(rows)


def _info_header(w, h):
    """BITMAPINFOHEADER: 32 bits per pixel, uncompressed (BI_RGB), height h (bottom-up)."""
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, w * abs(h) * 4, 2835, 2835, 0, 0)


def bmp_bytes(image):
    """A 32-bit bottom-up BMP file with the alpha channel in the fourth byte of each pixel."""
    w, h = image.size
    pixels = _bgra_rows_bottom_up(image)
    offset = 14 + 40
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + _info_header(w, h) + pixels


def ico_bytes(images):
    """An .ico file holding the square RGBA images (one per size, each up to 255 px)."""
    entries = []
    for im in sorted(images, key=lambda i: i.size[0]):
        w, h = im.size
        assert w == h and w < 256, 'icon images are square and below 256 px'
        xor = _bgra_rows_bottom_up(im)
        mask_stride = ((w + 31) // 32) * 4
        alpha = im.getchannel('A').tobytes()
        mask = bytearray()
        for y in range(h - 1, -1, -1):
            row = bytearray(mask_stride)
            for x in range(w):
                if alpha[y * w + x] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        entries.append((w, _info_header(w, h * 2) + xor + bytes(mask)))
    out = io.BytesIO()
    out.write(struct.pack('<HHH', 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for w, data in entries:
        out.write(struct.pack('<BBBBHHII', w, w, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    for _, data in entries:
        out.write(data)
    return out.getvalue()


def png_bytes(image):
    """The image as a PNG without ancillary chunks (no time, no text): the same pixels give the
    same bytes."""
    out = io.BytesIO()
    image.save(out, 'PNG', optimize=False, compress_level=9)
    return out.getvalue()


def gif_bytes(frames, duration_ms):
    """An endlessly looping animated GIF of opaque RGB frames on one shared palette."""
    from PIL import Image
    strip = Image.new('RGB', (frames[0].size[0], frames[0].size[1] * len(frames)))
    for i, f in enumerate(frames):
        strip.paste(f.convert('RGB'), (0, i * f.size[1]))
    pal = strip.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    h = frames[0].size[1]
    parts = [pal.crop((0, i * h, pal.size[0], (i + 1) * h)) for i in range(len(frames))]
    out = io.BytesIO()
    parts[0].save(out, 'GIF', save_all=True, append_images=parts[1:], duration=duration_ms, loop=0,
                  optimize=False, disposal=1)
    return out.getvalue()


def write(path, data):
    """Writes data to path, creating its folder; an unchanged file is left untouched, so that
    build steps that depend on it do not run again."""
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, 'wb') as f:
        f.write(data)

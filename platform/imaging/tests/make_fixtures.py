#!/usr/bin/env python3
"""Makes the imaging kit's test images in OUT_DIR, with a manifest the tests read.

    make_fixtures.py OUT_DIR

BMP and TGA files are written here byte by byte, every variant the decoder reads; PNG, JPEG and
GIF files are made by ImageMagick from the same source pixels. Each good file comes with the pixels
a decoder must give (NAME.rgba: red, green, blue, alpha per pixel, rows from the top) and the
manifest line

    good NAME BITS_PER_PIXEL TOLERANCE

(TOLERANCE: the largest difference allowed per channel). Damaged files, which must not load,
have the line "bad NAME". The pictures are small (37 x 23, odd sizes so that rows need padding)
and every one differs from pixel to pixel."""
import os
import shutil
import struct
import subprocess
import sys
import zlib

W, H = 37, 23
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")


def source_pixel(x, y):
    """The source picture: colours that change in every direction, alpha transparent at the
    left, opaque at the right and graded between."""
    alpha = 0 if x < 4 else 255 if x > 32 else (x * 29 + y * 11) % 256
    return ((x * 13 + y * 7) % 256, (x * 3 + y * 17) % 256, (255 - x * 5 - y * 4) % 256, alpha)


SOURCE = [[source_pixel(x, y) for x in range(W)] for y in range(H)]
OPAQUE = [[(r, g, b, 255) for (r, g, b, _) in row] for row in SOURCE]
GREY = [[((x * 7 + y * 5) % 256,) * 3 + (255,) for x in range(W)] for y in range(H)]
COLORS16 = [((i * 53) % 256, (i * 97 + 40) % 256, (200 - i * 11) % 256) for i in range(16)]


def index16(x, y):
    return (x // 3 + y // 2) % 16


FEW_COLORS = [[COLORS16[index16(x, y)] + (255,) for x in range(W)] for y in range(H)]


class Fixtures:
    def __init__(self, out):
        self.out = out
        self.lines = []

    def path(self, name):
        return os.path.join(self.out, name)

    def good(self, name, data, bpp, expected, tolerance=0):
        if data is not None:
            with open(self.path(name), "wb") as f:
                f.write(data)
        with open(self.path(name + ".rgba"), "wb") as f:
            f.write(bytes(c for row in expected for pixel in row for c in pixel))
        self.lines.append(f"good {name} {bpp} {tolerance}")

    def bad(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        self.lines.append(f"bad {name}")

    def write_manifest(self):
        with open(self.path("manifest.txt"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


# --- BMP -----------------------------------------------------------------------------------

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def pack_indices(indices, bpp):
    out, per = bytearray(), 8 // bpp
    for i in range(0, len(indices), per):
        byte = 0
        for j, value in enumerate(indices[i:i + per]):
            byte |= value << (8 - bpp * (j + 1))
        out.append(byte)
    return bytes(out)


def bmp_file(info, palette, pixels):
    """BITMAPFILEHEADER + info header (with anything that follows it) + colour table + pixels."""
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def info_header(size, width, height, bpp, compression, colors_used=0, masks=None):
    """A Windows info header of `size` bytes (40, 52, 56, 108 or 124); masks go inside from 52
    bytes on (red, green, blue, alpha), and are appended to a 40-byte one."""
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bpp, compression, 0, 2835, 2835, colors_used, 0)
    masks = list(masks or [])
    if size == 40:
        return header + b"".join(struct.pack("<I", m) for m in masks)
    inside = (masks + [0, 0, 0, 0])[:4]
    body = header + struct.pack("<IIII", *inside)
    return body[:size] + b"\0" * (size - len(body))


def palette_bytes(colors, entry=4):
    return b"".join(bytes([b, g, r] + [0] * (entry - 3)) for (r, g, b) in colors)


def rows_bottom_up(make_row):
    return b"".join(pad4(make_row(y)) for y in reversed(range(H)))


def indexed_bmp(bpp, colors, index, colors_used=0, top_down=False):
    def row(y):
        return pack_indices([index(x, y) for x in range(W)], bpp) if bpp < 8 else bytes(index(x, y) for x in range(W))
    ys = range(H) if top_down else reversed(range(H))
    pixels = b"".join(pad4(row(y)) for y in ys)
    info = info_header(40, W, -H if top_down else H, bpp, BI_RGB, colors_used)
    expected = [[colors[index(x, y)] + (255,) for x in range(W)] for y in range(H)]
    return bmp_file(info, palette_bytes(colors), pixels), expected


def rle8(index):
    """RLE8 of the picture: a run, an absolute block, a delta over one pixel (left as index 0),
    the rest of the row as runs, then end of line; end of bitmap at the end."""
    out = bytearray()
    for y in reversed(range(H)):
        row = [index(x, y) for x in range(W)]
        out += bytes([4, row[0]])                    # a run of 4 pixels of one index
        out += bytes([0, 5]) + bytes(row[4:9]) + b"\0"  # an absolute block of 5 (padded)
        out += bytes([0, 2, 1, 0])                   # delta: skip pixel 9
        for x in range(10, W):
            out += bytes([1, row[x]])
        out += bytes([0, 0])
    return bytes(out + bytes([0, 1]))


def rle8_expected(colors, index):
    def value(x, y):
        return index(0, y) if x < 4 else 0 if x == 9 else index(x, y)
    return [[colors[value(x, y)] + (255,) for x in range(W)] for y in range(H)]


def rle4(index):
    """RLE4: a run of two alternating indices, an absolute block of 7, single runs to the end."""
    out = bytearray()
    for y in reversed(range(H)):
        row = [index(x, y) for x in range(W)]
        out += bytes([6, row[0] << 4 | row[1]])  # 6 pixels alternating row[0], row[1]
        block = row[6:13]
        packed = pack_indices(block + [0], 4)
        out += bytes([0, 7]) + packed + b"\0" * (len(packed) % 2)
        for x in range(13, W):
            out += bytes([1, row[x] << 4])
        out += bytes([0, 0])
    return bytes(out + bytes([0, 1]))


def rle4_expected(colors, index):
    def value(x, y):
        return index(x % 2, y) if x < 6 else index(x, y)
    return [[colors[value(x, y)] + (255,) for x in range(W)] for y in range(H)]


def scale(value, bits):
    """A channel of `bits` bits widened or narrowed to 8, as the decoder does it."""
    if bits >= 8:
        return value >> (bits - 8)
    top = (1 << bits) - 1
    return (value * 255 + top // 2) // top


def mask_pixel(rgba, masks):
    """The pixel word holding rgba under the masks (red, green, blue, alpha), and the colour that
    decoding that word gives back."""
    word, decoded = 0, []
    for value, mask in zip(rgba, masks):
        if not mask:
            decoded.append(255)
            continue
        shift = (mask & -mask).bit_length() - 1
        bits = bin(mask).count("1")
        v = value >> (8 - bits) if bits <= 8 else value << (bits - 8) | value >> (16 - bits)
        word |= v << shift
        decoded.append(scale(v, bits))
    return word, tuple(decoded)


def masked_bmp(size, bpp, masks, compression, picture):
    words, expected = [], []
    for y in range(H):
        row = []
        for x in range(W):
            word, colour = mask_pixel(picture[y][x], masks)
            words.append(word)
            row.append(colour)
        expected.append(row)
    fmt = "<H" if bpp == 16 else "<I"
    rows = [b"".join(struct.pack(fmt, words[y * W + x]) for x in range(W)) for y in range(H)]
    pixels = b"".join(pad4(rows[y]) for y in reversed(range(H)))
    info = info_header(size, W, H, bpp, compression, masks=masks if compression == BI_BITFIELDS else None)
    return bmp_file(info, b"", pixels), expected


def make_bmps(fx):
    c2 = [(20, 30, 120), (250, 220, 40)]
    data, exp = indexed_bmp(1, c2, lambda x, y: (x + y) % 2 if x % 5 else 1)
    fx.good("mono.bmp", data, 1, exp)
    data, exp = indexed_bmp(4, COLORS16, index16)
    fx.good("pal4.bmp", data, 4, exp)
    data, exp = indexed_bmp(4, COLORS16[:10], lambda x, y: index16(x, y) % 10, colors_used=10)
    fx.good("pal4_short_table.bmp", data, 4, exp)
    colors256 = [((i * 7) % 256, (i * 13 + 5) % 256, (255 - i) % 256) for i in range(256)]
    index256 = lambda x, y: (x * 5 + y * 11) % 256
    data, exp = indexed_bmp(8, colors256, index256)
    fx.good("pal8.bmp", data, 8, exp)
    data, exp = indexed_bmp(8, colors256, index256, top_down=True)
    fx.good("pal8_top_down.bmp", data, 8, exp)

    info = info_header(40, W, H, 8, BI_RLE8)
    fx.good("rle8.bmp", bmp_file(info, palette_bytes(colors256), rle8(index256)), 8,
            rle8_expected(colors256, index256))
    info = info_header(40, W, H, 4, BI_RLE4)
    fx.good("rle4.bmp", bmp_file(info, palette_bytes(COLORS16), rle4(index16)), 4, rle4_expected(COLORS16, index16))

    # OS/2 core header: 8 bits with a 3-byte colour table, and 24 bits.
    core = lambda bpp: struct.pack("<IHHHH", 12, W, H, 1, bpp)
    pixels = rows_bottom_up(lambda y: bytes(index256(x, y) for x in range(W)))
    exp = [[colors256[index256(x, y)] + (255,) for x in range(W)] for y in range(H)]
    fx.good("core8.bmp", bmp_file(core(8), palette_bytes(colors256, 3), pixels), 8, exp)
    bgr = lambda picture: rows_bottom_up(lambda y: b"".join(bytes([b, g, r]) for (r, g, b, _) in picture[y]))
    fx.good("core24.bmp", bmp_file(core(24), b"", bgr(OPAQUE)), 24, OPAQUE)
    fx.good("rgb24.bmp", bmp_file(info_header(40, W, H, 24, BI_RGB), b"", bgr(OPAQUE)), 24, OPAQUE)

    # 32 bits: the fourth byte is alpha, with BI_RGB and with the standard masks (V5 header).
    bgra = rows_bottom_up(lambda y: b"".join(bytes([b, g, r, a]) for (r, g, b, a) in SOURCE[y]))
    fx.good("argb32.bmp", bmp_file(info_header(40, W, H, 32, BI_RGB), b"", bgra), 32, SOURCE)
    v5 = info_header(124, W, H, 32, BI_BITFIELDS, masks=[0xFF0000, 0xFF00, 0xFF, 0xFF000000])
    fx.good("argb32_v5.bmp", bmp_file(v5, b"", bgra), 32, SOURCE)

    # 16 bits: 5-5-5 without masks, 5-6-5 masks after a 40-byte header, 4-4-4-4 with alpha (V3).
    data, exp = masked_bmp(40, 16, [0x7C00, 0x3E0, 0x1F, 0], BI_RGB, OPAQUE)
    fx.good("rgb555.bmp", data, 24, exp)
    data, exp = masked_bmp(40, 16, [0xF800, 0x7E0, 0x1F, 0], BI_BITFIELDS, OPAQUE)
    fx.good("rgb565.bmp", data, 24, exp)
    data, exp = masked_bmp(56, 16, [0x0F00, 0xF0, 0x0F, 0xF000], BI_BITFIELDS, SOURCE)
    fx.good("argb4444.bmp", data, 32, exp)
    # 32 bits with other masks: blue and red swapped (no alpha: opaque), and 10-10-10-2 (V4).
    data, exp = masked_bmp(40, 32, [0xFF, 0xFF00, 0xFF0000, 0], BI_BITFIELDS, OPAQUE)
    fx.good("xbgr32.bmp", data, 32, exp)
    data, exp = masked_bmp(108, 32, [0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000], BI_BITFIELDS, SOURCE)
    fx.good("a2rgb10.bmp", data, 32, exp)

    # Damaged files: every count checked against the bytes held.
    good8 = indexed_bmp(8, colors256, index256)[0]
    fx.bad("bad_magic.bmp", b"MB" + good8[2:])
    fx.bad("bad_palette_count.bmp", bmp_file(info_header(40, W, H, 4, BI_RGB, colors_used=17),
                                             palette_bytes(COLORS16 + COLORS16[:1]), bytes(20 * H)))
    fx.bad("bad_palette_beyond_file.bmp", bmp_file(info_header(40, W, H, 8, BI_RGB, colors_used=256), b"", b""))
    fx.bad("bad_huge_size.bmp", bmp_file(info_header(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, BI_RGB), b"", b"\0" * 64))
    fx.bad("bad_rows_missing.bmp", good8[:len(good8) - 40])
    fx.bad("bad_height_min.bmp", bmp_file(info_header(40, W, -0x80000000, 24, BI_RGB), b"", bgr(OPAQUE)))
    fx.bad("bad_zero_width.bmp", bmp_file(info_header(40, 0, H, 24, BI_RGB), b"", bgr(OPAQUE)))
    fx.bad("bad_depth.bmp", bmp_file(info_header(40, W, H, 7, BI_RGB), b"", bgr(OPAQUE)))
    odd_header = bytearray(info_header(40, W, H, 24, BI_RGB))
    odd_header[0] = 41
    fx.bad("bad_header_size.bmp", bmp_file(bytes(odd_header), b"", bgr(OPAQUE)))
    for name, masks in [("bad_mask_zero", [0xFF0000, 0, 0xFF]), ("bad_mask_overlap", [0xFF0000, 0x1FF00, 0xFF]),
                        ("bad_mask_holes", [0xF0F000, 0xF00, 0xFF]), ("bad_mask_wide", [0x1F0000, 0xFFE0, 0x1F])]:
        bpp = 16 if name == "bad_mask_wide" else 32
        info = info_header(40, W, H, bpp, BI_BITFIELDS, masks=masks)
        fx.bad(name + ".bmp", bmp_file(info, b"", bytes(len(pad4(bytes(W * bpp // 8))) * H)))
    rle_info = info_header(40, W, H, 8, BI_RLE8)
    pal = palette_bytes(colors256)
    fx.bad("bad_rle_run_past_row.bmp", bmp_file(rle_info, pal, bytes([W + 1, 3, 0, 1])))
    fx.bad("bad_rle_block_past_row.bmp", bmp_file(rle_info, pal, bytes([30, 3, 0, 9]) + bytes(10) + bytes([0, 1])))
    fx.bad("bad_rle_block_past_data.bmp", bmp_file(rle_info, pal, bytes([0, 20]) + bytes(5)))
    fx.bad("bad_rle_delta_past_image.bmp", bmp_file(rle_info, pal, bytes([0, 2, 0, H + 1, 0, 1])))
    fx.bad("bad_rle_rows_past_image.bmp", bmp_file(rle_info, pal, bytes([0, 0]) * H + bytes([1, 5, 0, 1])))
    fx.bad("bad_rle_no_end.bmp", bmp_file(rle_info, pal, bytes([1, 5, 0, 0])))
    fx.bad("bad_rle_top_down.bmp", bmp_file(info_header(40, W, -H, 8, BI_RLE8), pal, rle8(index256)))
    fx.bad("bad_rle4_run_past_row.bmp", bmp_file(info_header(40, W, H, 4, BI_RLE4), palette_bytes(COLORS16),
                                                 bytes([W + 2, 0x12, 0, 1])))


# --- ImageMagick ----------------------------------------------------------------------------

def rgba_bytes(picture):
    return bytes(c for row in picture for pixel in row for c in pixel)


def convert(fx, picture, name, *options, source="rgba", coder=""):
    """ImageMagick writes `name` from the picture (source "rgba", or "rgb" without alpha), with
    the coder given (such as "png8") or the one of the name's extension."""
    raw = fx.path("_source." + source)
    with open(raw, "wb") as f:
        f.write(bytes(c for row in picture for pixel in row for c in (pixel if source == "rgba" else pixel[:3])))
    subprocess.run([CONVERT, "-size", f"{W}x{H}", "-depth", "8", f"{source}:{raw}", *options, coder + fx.path(name)],
                   check=True)
    os.remove(raw)


def decoded_by_imagemagick(fx, name):
    """The pixels ImageMagick reads from a file it wrote (for lossy and palette formats)."""
    raw = subprocess.run([CONVERT, fx.path(name), "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return [[tuple(raw[(y * W + x) * 4:(y * W + x) * 4 + 4]) for x in range(W)] for y in range(H)]


def png_header(fx, name):
    """(colour type, bit depth, interlace, has tRNS) of a PNG file, to check what ImageMagick wrote."""
    with open(fx.path(name), "rb") as f:
        chunks = png_chunks(f.read())
    ihdr = chunks[0][1]
    return ihdr[9], ihdr[8], ihdr[12], any(kind == b"tRNS" for kind, _ in chunks)


def make_pngs(fx):
    keyed = [[p if (x + y) % 3 else p[:3] + (0,) for x, p in enumerate(row)] for y, row in enumerate(FEW_COLORS)]
    mono = [[(255, 255, 255, 255) if (x // 2 + y) % 2 else (0, 0, 0, 255) for x in range(W)] for y in range(H)]
    grey_alpha = [[g[:3] + s[3:] for g, s in zip(grey_row, source_row)] for grey_row, source_row in zip(GREY, SOURCE)]
    # name, picture, decoded depth, what the file must be (colour type, bit depth, interlace, tRNS)
    cases = [
        ("rgba.png", SOURCE, 32, (6, 8, 0, False), []),
        ("rgb.png", OPAQUE, 24, (2, 8, 0, False), []),
        ("rgba_interlaced.png", SOURCE, 32, (6, 8, 1, False), ["-interlace", "PNG"]),
        ("rgba16.png", SOURCE, 32, (6, 16, 0, False), ["-define", "png:bit-depth=16"]),
        ("grey.png", GREY, 24, (0, 8, 0, False), []),
        ("grey1.png", mono, 24, (0, 1, 0, False), ["-define", "png:bit-depth=1"]),
        ("grey_alpha.png", grey_alpha, 32, (4, 8, 0, False), []),
        ("palette.png", FEW_COLORS, 24, (3, 8, 0, False), ["-define", "png:bit-depth=8"]),
        ("palette_trns.png", keyed, 32, (3, 8, 0, True), []),
    ]
    for name, picture, bpp, shape, options in cases:
        # ImageMagick keeps a palette's transparency only with its png8 coder.
        coder = "png8:" if shape[3] else ""
        define = [] if coder else ["-define", f"png:color-type={shape[0]}"]
        convert(fx, picture, name, *define, *options, source="rgba" if bpp == 32 else "rgb", coder=coder)
        if png_header(fx, name) != shape:
            sys.exit(f"ImageMagick wrote {name} as {png_header(fx, name)}, not {shape}")
        # Transparent pixels of a tRNS file come out with whatever colour the palette holds.
        fx.good(name, None, bpp, decoded_by_imagemagick(fx, name) if shape[3] else picture)
    # The same file under a name in capitals.
    shutil.copy(fx.path("rgba.png"), fx.path("UPPER.PNG"))
    fx.good("UPPER.PNG", None, 32, SOURCE)

    with open(fx.path("rgba.png"), "rb") as f:
        png = f.read()
    fx.bad("bad_crc.png", corrupt_idat_crc(png))
    fx.bad("bad_huge.png", png_with_size(png, 0x7FFFFFFF, 0x7FFFFFFF))
    fx.bad("bad_deflate.png", garbage_idat(png))
    fx.bad("png_named.bmp", png)  # the codec follows the name: a PNG is not a BMP


def png_chunks(png):
    at, chunks = 8, []
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        chunks.append((kind, png[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def png_join(chunks, fix_crc=True):
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    for kind, data in chunks:
        crc = zlib.crc32(kind + data) if fix_crc else 0xDEADBEEF
        out += struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)
    return bytes(out)


def corrupt_idat_crc(png):
    out, chunks = bytearray(b"\x89PNG\r\n\x1a\n"), png_chunks(png)
    for kind, data in chunks:
        crc = zlib.crc32(kind + data) ^ (1 if kind == b"IDAT" else 0)
        out += struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)
    return bytes(out)


def png_with_size(png, width, height):
    chunks = png_chunks(png)
    kind, data = chunks[0]
    return png_join([(kind, struct.pack(">II", width, height) + data[8:])] + chunks[1:])


def garbage_idat(png):
    return png_join([(k, bytes(range(256)) * 4 if k == b"IDAT" else d) for k, d in png_chunks(png)])


def tga_packets(row):
    """A row's pixels (byte strings) as TGA run-length packets: runs of two or more equal pixels
    as run packets, the rest as raw packets, at most 128 pixels each."""
    out, at = bytearray(), 0
    while at < len(row):
        run = 1
        while at + run < len(row) and run < 128 and row[at + run] == row[at]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + row[at]
            at += run
            continue
        raw = 1
        while at + raw < len(row) and raw < 128 and not (at + raw + 1 < len(row) and row[at + raw] == row[at + raw + 1]):
            raw += 1
        out += bytes([raw - 1]) + b"".join(row[at:at + raw])
        at += raw
    return bytes(out)


def tga_file(picture, kind, top):
    """A TGA file of the picture: type 1 or 9 (mapped on COLORS16), 2 or 10 (24 bits, or 32 with
    alpha when the picture has any), 3 or 11 (grey); rows from the top when `top`."""
    base = kind & 7
    has_alpha = base == 2 and any(p[3] != 255 for row in picture for p in row)
    if base == 1:
        encode, depth = lambda p: bytes([COLORS16.index(p[:3])]), 8
    elif base == 3:
        encode, depth = lambda p: bytes([p[0]]), 8
    else:
        depth = 32 if has_alpha else 24
        encode = lambda p: bytes([p[2], p[1], p[0]] + ([p[3]] if has_alpha else []))
    colour_map = b"".join(bytes([b, g, r]) for (r, g, b) in COLORS16) if base == 1 else b""
    descriptor = (8 if has_alpha else 0) | (0x20 if top else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 1 if base == 1 else 0, kind, 0, len(COLORS16) if base == 1 else 0,
                         24 if base == 1 else 0, 0, 0, W, H, depth, descriptor)
    rows = [[encode(p) for p in row] for row in (picture if top else reversed(picture))]
    body = b"".join(tga_packets(row) if kind & 8 else b"".join(row) for row in rows)
    return header + colour_map + body


def make_tgas(fx):
    # name, picture, decoded depth, TGA image type, rows from the top
    cases = [
        ("rgb24.tga", OPAQUE, 24, 2, False),
        ("rgba32_top.tga", SOURCE, 32, 2, True),
        ("rgba32_rle.tga", SOURCE, 32, 10, False),
        ("rgb24_rle_top.tga", OPAQUE, 24, 10, True),
        ("grey.tga", GREY, 8, 3, False),
        ("grey_rle.tga", GREY, 8, 11, False),
        ("mapped.tga", FEW_COLORS, 8, 1, False),
        ("mapped_rle.tga", FEW_COLORS, 8, 9, False),
    ]
    for name, picture, bpp, kind, top in cases:
        fx.good(name, tga_file(picture, kind, top), bpp, picture)
    # Right-to-left columns: the bottom-origin file with each row reversed and the flag set.
    with open(fx.path("rgb24.tga"), "rb") as f:
        tga = bytearray(f.read())
    rows = [tga[18 + y * W * 3:18 + (y + 1) * W * 3] for y in range(H)]
    flipped = b"".join(b"".join(bytes(row[x * 3:x * 3 + 3]) for x in reversed(range(W))) for row in rows)
    fx.good("rgb24_right.tga", bytes(tga[:17]) + bytes([tga[17] | 0x10]) + flipped, 24, OPAQUE)
    # 16 bits (5-5-5), which ImageMagick does not write: the same pixels packed here.
    packed = b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                      for row in reversed(OPAQUE) for (r, g, b, _) in row)
    widen = lambda v: (v >> 3) << 3 | (v >> 3) >> 2
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 16, 0)
    fx.good("rgb16.tga", header + packed, 24, [[(widen(r), widen(g), widen(b), 255) for (r, g, b, _) in row]
                                               for row in OPAQUE])

    with open(fx.path("rgba32_rle.tga"), "rb") as f:
        rle = f.read()
    fx.bad("bad_rle_past_image.tga", rle[:18] + (b"\xff" + b"\x10\x20\x30\xff") * 9)
    big = bytearray(header)
    big[12:16] = struct.pack("<HH", 0xFFFF, 0xFFFF)
    fx.bad("bad_size.tga", bytes(big) + packed)
    with open(fx.path("mapped.tga"), "rb") as f:
        mapped = bytearray(f.read())
    mapped[3:5] = struct.pack("<H", 250)  # first entry 250 + the map's length > 256
    fx.bad("bad_map.tga", bytes(mapped))
    fx.bad("bad_type.tga", header[:2] + b"\x20" + header[3:] + packed)


def make_pictures(fx):
    convert(fx, OPAQUE, "photo.jpg", "-quality", "92", source="rgb")
    fx.good("photo.jpg", None, 24, decoded_by_imagemagick(fx, "photo.jpg"), tolerance=2)
    convert(fx, FEW_COLORS, "colours.gif", source="rgb")
    fx.good("colours.gif", None, 24, decoded_by_imagemagick(fx, "colours.gif"))
    fx.bad("bad_picture.jpg", b"\xff\xd8\xff\xe0 not a picture")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    fx = Fixtures(out)
    make_bmps(fx)
    make_pngs(fx)
    make_tgas(fx)
    make_pictures(fx)
    fx.write_manifest()
    print(f"{len(fx.lines)} fixtures in {out}")


if __name__ == "__main__":
    main()

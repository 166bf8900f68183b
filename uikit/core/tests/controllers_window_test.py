"""The controllers' picture under Xvfb (screenshots/uikit/controllers.png): uikit_controllers_window
draws the sample skin's Controllers.xml, and every element marked "check" is compared pixel by
pixel with what this script expects from the source pictures of skingen.py and the rules of the
controllers, computed here independently: the states cut from the strip, the states composed
as nine-part buttons (their texts left out, but inked), the frame stretched by replication and
tiled, the fills by type, the palette under four colour schemes (within 2 per channel, as two
HLS conversions may round apart), and the ink of the three alignments. The 91-pixel strip is
not cut: nothing is drawn there."""
import colorsys
import os
import sys
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "tests"))
import skingen  # noqa: E402
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402


def cdiv(a, b):
    """Integer division truncating toward zero, as C divides."""
    quotient = abs(a) // abs(b)
    return quotient if (a < 0) == (b < 0) else -quotient


def clamp(value, low=0, high=255):
    return min(max(value, low), high)


def rows_of(picture, left=0, top=0, width=None, height=None):
    """The picture's pixels as rows of (r, g, b, a)."""
    width = picture.width - left if width is None else width
    height = picture.height - top if height is None else height
    return [list(picture.pixels[top + y][left:left + width]) for y in range(height)]


def nine_part(source, margins, tile, width, height):
    """The source rows composed at width x height: the nine rectangles of target and source with
    the margins (left, right, top, bottom), each part copied, replicated or tiled to its target
    rectangle, later rectangles over earlier ones, black where none lies."""
    left, right, top, bottom = margins

    def bands(size, near, far):
        return [(0, near), (near, size - far), (size - far, size)]

    out = [[(0, 0, 0, 255)] * width for _ in range(height)]
    source_height, source_width = len(source), len(source[0])
    for (ty0, ty1), (sy0, sy1) in zip(bands(height, top, bottom), bands(source_height, top, bottom)):
        for (tx0, tx1), (sx0, sx1) in zip(bands(width, left, right), bands(source_width, left, right)):
            tw, th, sw, sh = tx1 - tx0, ty1 - ty0, sx1 - sx0, sy1 - sy0
            if tw <= 0 or th <= 0:
                continue
            for y in range(th):
                fy = y % sh if tile else y * sh // th
                for x in range(tw):
                    fx = x % sw if tile else x * sw // tw
                    out[ty0 + y][tx0 + x] = source[sy0 + fy][sx0 + fx]
    return out


def basic_adjust(rows, hue, saturation, brightness, contrast):
    """FCColorScheme_BasicAdjust's two steps on every pixel."""
    hue, saturation = clamp(hue, 0, 200), clamp(saturation, 0, 200)
    brightness, contrast = clamp(brightness, 0, 200), clamp(contrast, 0, 200)
    shift = cdiv(cdiv(hue * 180 - 18000, 100) * 17, 24)
    hue_table = [t + 255 if t < 0 else t - 255 if t > 255 else t for t in (i + shift for i in range(256))]
    factor = clamp(cdiv((saturation - 100) * 255, 100), -255, 255)
    saturation_table = [clamp(cdiv(i * (factor + 255), 255)) for i in range(256)]
    level_table = [clamp(int(contrast / 100.0 * (v - 128) + (brightness - 100) + 128 + 0.5)) for v in range(256)]
    out = []
    for row in rows:
        adjusted = []
        for r, g, b, a in row:
            if hue != 100 or saturation != 100:
                h, lightness, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
                h = hue_table[clamp(int(h * 255))] / 255
                s = saturation_table[clamp(int(s * 255))] / 255
                r, g, b = (clamp(int(c * 255 + 0.5)) for c in colorsys.hls_to_rgb(h, lightness, s))
            if brightness != 100 or contrast != 100:
                r, g, b = level_table[r], level_table[g], level_table[b]
            adjusted.append((r, g, b, a))
        out.append(adjusted)
    return out


def over(rows, background):
    """Pixels blended by their alpha over a plain background, as (r, g, b)."""
    return [[tuple(int(c * p[3] / 255 + u * (255 - p[3]) / 255 + 0.5) for c, u in zip(p[:3], background))
             for p in row] for row in rows]


def integer(attributes, key, default=0):
    return int(attributes.get(key, default))


def colour_of(value):
    value = int(value)
    return (value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF)


PANEL = skingen.WHITE  # the panels the samples lie on


def expected_pixels(element):
    """(rows of (r, g, b), tolerance) for a checked element; None when nothing is drawn there."""
    a = element.attrib
    width, height = integer(a, "width"), integer(a, "height")
    margins = tuple(integer(a, "img9part_" + side) for side in ("left", "right", "top", "bottom"))
    if element.tag in ("state_image", "button"):
        strip = skingen.current_skin_picture(a["three_state_bk"])
        if strip.width % 3:
            return None
        part = strip.width // 3
        state = rows_of(strip, integer(a, "state") * part, 0, part, strip.height)
        if element.tag == "state_image":
            return over(state, PANEL), 0
        return over(nine_part(state, margins, 0, width, height), PANEL), 0
    if element.tag == "frame":
        source = rows_of(skingen.current_skin_picture(a["image"]))
        return over(nine_part(source, margins, integer(a, "img9part_tile"), width, height), PANEL), 0
    if element.tag == "scheme":
        source = rows_of(skingen.current_skin_picture(a["image"]))
        schemed = basic_adjust(source, *(integer(a, key) for key in ("hue", "saturation", "brightness", "contrast")))
        return over(schemed, PANEL), 2
    if element.tag == "fill":
        kind = integer(a, "filltype", 1)
        if kind == 1:
            rows = [[colour_of(a["fillvalue"])] * width for _ in range(height)]
        elif kind == 2:
            rows = over(rows_of(skingen.current_skin_picture(a["fillvalue"])), PANEL)
        else:
            rows = [[PANEL] * width for _ in range(height)]
        if integer(a, "border"):
            for y in range(height):
                for x in range(width):
                    if x in (0, width - 1) or y in (0, height - 1):
                        side = "color_lt" if x == 0 or y == 0 else "color_rb"
                        rows[y][x] = colour_of(a[side])
        return rows, 1
    raise ValueError(element.tag)


def read_report(program):
    line = program.stdout.readline().decode("utf-8").strip()
    if not line.startswith("ready "):
        sys.exit(f"the window program said {line!r} (exit {program.poll()})")
    origin = tuple(int(v) for v in line.split()[1:])
    drawn, texts = set(), {}
    while True:
        fields = program.stdout.readline().decode("utf-8").split()
        if fields[0] == "drawn":
            drawn.add(int(fields[1]))
        elif fields[0] == "text":
            texts[int(fields[1])] = tuple(int(v) for v in fields[2:])
        else:
            return origin, drawn, texts


def inked(screen, origin, rect, background, threshold=80):
    """The (x, y) client points in the rectangle whose colour is far from the background."""
    left, top, right, bottom = rect
    points = []
    for y in range(top, bottom):
        for x in range(left, right):
            pixel = screen[origin[0] + x, origin[1] + y][:3]
            if sum(abs(p - b) for p, b in zip(pixel, background)) > threshold:
                points.append((x, y))
    return points


def check(png, elements, expectations, origin, drawn, texts):
    image = Image.open(png).convert("RGB")
    screen = image.load()
    failures = []
    for index, element in enumerate(elements):
        a = element.attrib
        if "check" not in a:
            continue
        x, y, width, height = (integer(a, key) for key in ("x", "y", "width", "height"))
        name = f"{element.tag} {index} at ({x}, {y})"
        if a["check"] == "align":
            ink = inked(screen, origin, (x, y, x + width, y + height), skingen.GROUND)
            if not ink:
                failures.append(f"{name}: no text")
                continue
            low, high = min(p[0] for p in ink), max(p[0] for p in ink)
            align = integer(a, "txt_h_align")
            placed = {0: low - x <= 2, 1: abs((low + high + 1) / 2 - (x + width / 2)) <= 2,
                      2: x + width - 1 - high <= 2}[align]
            if not placed:
                failures.append(f"{name}: alignment {align} but ink from {low} to {high}")
            continue
        expected = expectations[index]
        if expected is None:
            if index in drawn:
                failures.append(f"{name}: drawn, but it cannot be")
            expected = ([[PANEL] * width for _ in range(height)], 0)
        elif index not in drawn:
            failures.append(f"{name}: not drawn")
            continue
        rows, tolerance = expected
        mask = texts.get(index)
        worst, where = 0, None
        for dy, row in enumerate(rows):
            for dx, want in enumerate(row):
                px, py = x + dx, y + dy
                if mask and mask[0] <= px < mask[2] and mask[1] <= py < mask[3]:
                    continue
                got = screen[origin[0] + px, origin[1] + py][:3]
                difference = max(abs(g - w) for g, w in zip(got, want))
                if difference > worst:
                    worst, where = difference, (dx, dy, got, want)
        if worst > tolerance:
            failures.append(f"{name}: off by {worst} at {where}")
        if mask and not inked(screen, origin, mask, rows[height // 2][2]):
            failures.append(f"{name}: no text over the button")
    return failures


def main():
    elements = list(ElementTree.fromstring(skingen.controllers_window(2052).encode("utf-8")))
    expectations = {index: expected_pixels(element) for index, element in enumerate(elements)
                    if element.attrib.get("check") == "1"}
    with window_program.run("uikit_controllers_window") as program:
        origin, drawn, texts = read_report(program)
        png = zyn_screenshot.capture_screen_when(
            "uikit/controllers.png", lambda shot: not check(shot, elements, expectations, origin, drawn, texts))
        print(f"screenshot: {png}")
        failures = check(png, elements, expectations, origin, drawn, texts)
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

"""Antialiased drawing on Pillow: shapes are rasterised at SCALE times the final size and the
canvas is reduced by box averaging (on premultiplied colours), so curves are smooth while
edges that lie on whole pixels stay exactly crisp.

Coordinates are in final pixels; a rectangle (x0, y0, x1, y1) covers x0 <= x < x1. A stroke of
width 2 whose centre line lies on a whole coordinate covers exactly two pixel columns."""

import math

from PIL import Image, ImageChops, ImageDraw

from . import palette

SCALE = 4


def _alpha_layer(mask, colour):
    """A layer of one colour whose alpha is the mask times the colour's own alpha."""
    c = palette.rgba(colour)
    layer = Image.new('RGBA', mask.size, c)
    if c[3] != 255:
        mask = ImageChops.multiply(mask, Image.new('L', mask.size, c[3]))
    layer.putalpha(mask)
    return layer


def vertical_gradient(size, top, bottom):
    """An RGBA image whose rows run from colour top (first row) to bottom (last row)."""
    w, h = size
    strip = Image.new('RGBA', (1, h))
    for y in range(h):
        t = y / (h - 1) if h > 1 else 0.0
        strip.putpixel((0, y), palette.mix(palette.rgba(top), palette.rgba(bottom), t))
    return strip.resize((w, h), Image.NEAREST)


class _Mask:
    """The working-scale mask of one shape, drawn in final-pixel coordinates. ImageDraw fills
    a polygon inclusively (one working pixel too far on its right and bottom edges): each
    polygon is therefore drawn alone and eroded by one pixel on those edges before it joins
    the mask, so that edges on whole final pixels stay exact."""

    def __init__(self, size, ox, oy):
        self.im = Image.new('L', size, 0)
        self.ox, self.oy = ox, oy
        self.draw = ImageDraw.Draw(self.im)

    def _box(self, x0, y0, x1, y1):
        return (x0 * SCALE - self.ox, y0 * SCALE - self.oy, x1 * SCALE - self.ox - 1, y1 * SCALE - self.oy - 1)

    def rect(self, box, value=255):
        self.draw.rectangle(self._box(*box), fill=value)

    def rrect(self, box, radius, corners=(True, True, True, True), value=255):
        x0, y0, x1, y1 = box
        r = min(radius, (x1 - x0) / 2.0, (y1 - y0) / 2.0)
        if r <= 0:
            self.rect(box, value)
            return
        self.rect((x0 + r, y0, x1 - r, y1), value)
        self.rect((x0, y0 + r, x1, y1 - r), value)
        squares = ((x0, y0), (x1 - r, y0), (x1 - r, y1 - r), (x0, y1 - r))
        discs = ((x0, y0), (x1 - 2 * r, y0), (x1 - 2 * r, y1 - 2 * r), (x0, y1 - 2 * r))
        for rounded, (sx, sy), (dx, dy) in zip(corners, squares, discs):
            if rounded:
                self.ellipse((dx, dy, dx + 2 * r, dy + 2 * r), value)
            else:
                self.rect((sx, sy, sx + r, sy + r), value)

    def ellipse(self, box, value=255):
        self.draw.ellipse(self._box(*box), fill=value)

    def polygon(self, points, value=255):
        shape = Image.new('L', self.im.size, 0)
        ImageDraw.Draw(shape).polygon([(x * SCALE - self.ox, y * SCALE - self.oy) for x, y in points], fill=255)
        w, h = shape.size
        for dx, dy in ((1, 0), (0, 1)):
            moved = Image.new('L', shape.size, 0)
            moved.paste(shape.crop((dx, dy, w, h)), (0, 0))
            shape = ImageChops.darker(shape, moved)
        self.im = ImageChops.lighter(self.im, shape) if value else ImageChops.subtract(self.im, shape)
        self.draw = ImageDraw.Draw(self.im)


class Canvas:
    """An RGBA drawing surface of w x h final pixels, transparent unless a ground is given."""

    def __init__(self, w, h, ground=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.im = Image.new('RGBA', (w * SCALE, h * SCALE), palette.rgba(ground) if len(ground) == 3 else ground)

    # -- the core: a mask drawn at the working scale, composited in one colour or image ----
    def _paint(self, bbox, draw_mask, colour=None, source=None):
        """draw_mask(mask) draws the shape into a _Mask covering bbox (final pixels, floats
        allowed); the mask is then filled with colour, or with source (an RGBA image of the
        canvas size at final scale)."""
        x0 = max(0, int(math.floor(bbox[0])) - 1)
        y0 = max(0, int(math.floor(bbox[1])) - 1)
        x1 = min(self.w, int(math.ceil(bbox[2])) + 1)
        y1 = min(self.h, int(math.ceil(bbox[3])) + 1)
        if x1 <= x0 or y1 <= y0:
            return
        ox, oy = x0 * SCALE, y0 * SCALE
        mask = _Mask(((x1 - x0) * SCALE, (y1 - y0) * SCALE), ox, oy)
        draw_mask(mask)
        if source is not None:
            layer = source.crop((x0, y0, x1, y1)).resize(mask.im.size, Image.NEAREST)
            layer.putalpha(ImageChops.multiply(layer.getchannel('A'), mask.im))
        else:
            layer = _alpha_layer(mask.im, colour)
        self.im.alpha_composite(layer, dest=(ox, oy))

    # -- areas ------------------------------------------------------------------------------
    def rect(self, box, colour):
        self._paint(box, lambda m: m.rect(box), colour)

    def rrect(self, box, radius, colour=None, corners=(True, True, True, True), source=None):
        """A filled rounded rectangle; corners are (top-left, top-right, bottom-right,
        bottom-left) and say which are rounded."""
        self._paint(box, lambda m: m.rrect(box, radius, corners), colour, source)

    def rrect_ring(self, box, radius, width, colour, corners=(True, True, True, True),
                   sides=(True, True, True, True)):
        """The border of a rounded rectangle, width pixels wide, inside box. sides (top, right,
        bottom, left) leave a side open when False (its border is not drawn)."""
        x0, y0, x1, y1 = box
        far = radius + width + 1
        inner = (x0 + (width if sides[3] else -far), y0 + (width if sides[0] else -far),
                 x1 - (width if sides[1] else -far), y1 - (width if sides[2] else -far))
        r_in = max(0, radius - width)

        def draw(m):
            m.rrect(box, radius, corners)
            m.rrect(inner, r_in, corners, value=0)
        self._paint(box, draw, colour)

    def gradient_rrect(self, box, radius, top, bottom, corners=(True, True, True, True)):
        """A rounded rectangle filled with a vertical gradient from its top row to its bottom."""
        x0, y0, x1, y1 = [int(v) for v in box]
        grad = Image.new('RGBA', (self.w, self.h), (0, 0, 0, 0))
        grad.paste(vertical_gradient((x1 - x0, y1 - y0), top, bottom), (x0, y0))
        self.rrect(box, radius, corners=corners, source=grad)

    def hline(self, x0, x1, y, colour, width=1):
        """A hairline (or band) covering rows y .. y + width - 1, columns x0 .. x1 - 1."""
        self.rect((x0, y, x1, y + width), colour)

    def vline(self, x, y0, y1, colour, width=1):
        self.rect((x, y0, x + width, y1), colour)

    def circle(self, cx, cy, r, colour):
        self._paint((cx - r, cy - r, cx + r, cy + r), lambda m: m.ellipse((cx - r, cy - r, cx + r, cy + r)), colour)

    def ring(self, cx, cy, r, width, colour):
        """A circle outline whose outer edge has radius r."""
        ri = r - width

        def draw(m):
            m.ellipse((cx - r, cy - r, cx + r, cy + r))
            m.ellipse((cx - ri, cy - ri, cx + ri, cy + ri), value=0)
        self._paint((cx - r, cy - r, cx + r, cy + r), draw, colour)

    def polygon(self, points, colour=None, source=None, holes=()):
        """A filled polygon, with holes (polygons) cut out of it."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def draw(m):
            m.polygon(points)
            for hole in holes:
                m.polygon(hole, value=0)
        self._paint((min(xs), min(ys), max(xs), max(ys)), draw, colour, source)

    # -- strokes ----------------------------------------------------------------------------
    def stroke(self, points, width, colour, cap='round', close=False):
        """A polyline of the given width with round joins; caps 'round' or 'butt'."""
        pts = list(points) + ([points[0]] if close else [])
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        half = width / 2.0

        def draw(m):
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                dx, dy = bx - ax, by - ay
                length = math.hypot(dx, dy)
                if length == 0:
                    continue
                nx, ny = -dy / length * half, dx / length * half
                m.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)])
            joints = pts if (cap == 'round' or close) else pts[1:-1]
            for x, y in joints:
                m.ellipse((x - half, y - half, x + half, y + half))
        self._paint((min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half), draw, colour)

    def arc(self, cx, cy, r, start, end, width, colour, cap='round'):
        """An arc of a circle whose stroke centre line has radius r; angles in degrees,
        clockwise from three o'clock (as on the screen), from start to end."""
        steps = max(8, int(abs(end - start) / 3))
        pts = [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
                cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]
        self.stroke(pts, width, colour, cap)

    # -- images -----------------------------------------------------------------------------
    def image(self):
        """The final image: the working canvas reduced by box averaging."""
        return self.im.reduce(SCALE)


def new_image(w, h, colour=(0, 0, 0, 0)):
    return Image.new('RGBA', (w, h), palette.rgba(colour))


def side_by_side(images):
    """Images of one height placed left to right in one strip."""
    h = images[0].size[1]
    assert all(im.size[1] == h for im in images), 'strip parts differ in height'
    out = new_image(sum(im.size[0] for im in images), h)
    x = 0
    for im in images:
        out.paste(im, (x, 0))
        x += im.size[0]
    return out


def composite_over(image, ground):
    """The image composited over a solid ground colour (an opaque RGBA result)."""
    base = new_image(image.size[0], image.size[1], ground)
    base.alpha_composite(image)
    return base

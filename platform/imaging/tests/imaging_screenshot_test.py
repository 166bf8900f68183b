"""The imaging kit on a real screen: zyn_imaging_showcase.exe draws every fixture over a
checkerboard under Xvfb; the screen is saved as BUILD/screenshots/platform/imaging.png and checked
pixel by pixel against the fixtures' source pixels: opaque images exactly (enlarged three times
by replication), images with alpha within 1 of source-over on the checkerboard at their opacity,
and the child window shaped by the region of a ring's alpha exactly where the ring is."""
import os
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

W, H, SCALE, CHECKER = 37, 23, 3, 8  # the fixtures' size; the showcase's enlargement and squares
LIGHT, DARK, SHAPE_COLOUR = (235, 235, 235), (150, 150, 150), (150, 20, 30)


def checker(x, y):
    """The showcase's background at client point (x, y)."""
    return DARK if (x // CHECKER + y // CHECKER) % 2 else LIGHT


class Layout:
    """What the showcase printed before "ready": the client origin, the cells, the shaped child."""

    def __init__(self, lines):
        self.cells = []
        for line in lines:
            fields = line.split()
            if fields[0] == "client":
                self.origin = (int(fields[1]), int(fields[2]))
            elif fields[0] == "cell":
                name, opacity, x, y, width, height = fields[1], *map(int, fields[2:])
                self.cells.append((name, opacity, x, y, width, height))
            elif fields[0] == "shape":
                self.shape = (int(fields[1]), int(fields[2]))


def read_manifest(folder):
    good = {}
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "good":
                good[fields[1]] = (int(fields[2]), int(fields[3]))
    return good


def source_pixels(folder, name):
    with open(os.path.join(folder, name + ".rgba"), "rb") as f:
        raw = f.read()
    return [[tuple(raw[(y * W + x) * 4:(y * W + x) * 4 + 4]) for x in range(W)] for y in range(H)]


def expected(pixel, bpp, opacity, under):
    """The screen colour of a fixture pixel drawn over `under`."""
    if opacity < 0:
        return pixel[:3]
    weight = pixel[3] / 255 * opacity / 100 if bpp == 32 else opacity / 100
    return tuple(int(s * weight + u * (1 - weight) + 0.5) for s, u in zip(pixel[:3], under))


def check_cell(screen, layout, cell, folder, manifest):
    """The largest difference per channel over the cell, and the tolerance it may have."""
    name, opacity, cx, cy, width, height = cell
    bpp, tolerance = manifest[name]
    source = source_pixels(folder, name)
    ox, oy = layout.origin
    worst = 0
    for y in range(height):
        for x in range(width):
            px, py = cx + x, cy + y
            want = expected(source[y // SCALE][x // SCALE], bpp, opacity, checker(px, py))
            got = screen[ox + px, oy + py][:3]
            worst = max(worst, max(abs(g - w) for g, w in zip(got, want)))
    return worst, max(tolerance, 1 if opacity > 0 else 0)


def in_ring(x, y, width=111, height=69, hole=28):
    """The showcase's ring mask: an ellipse of width x height with a round hole."""
    dx, dy = 2 * x + 1 - width, 2 * y + 1 - height
    return dx * dx * height * height + dy * dy * width * width < width * width * height * height and \
        dx * dx + dy * dy >= hole * hole


def check_shape(screen, layout):
    """Pixels of the shaped child that are wrong: its colour must show exactly inside the ring
    whose alpha made its region, the parent's checkerboard everywhere else."""
    ox, oy = layout.origin
    sx, sy = layout.shape
    wrong = 0
    for y in range(69):
        for x in range(111):
            inside = in_ring(x, y)
            want = SHAPE_COLOUR if inside else checker(sx + x, sy + y)
            wrong += screen[ox + sx + x, oy + sy + y][:3] != want
    return wrong


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    folder = os.path.join(build, "test-data", "imaging")
    manifest = read_manifest(folder)
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", "zyn_imaging_showcase.exe")],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        lines = []
        for line in program.stdout:
            if line.strip() == "ready":
                break
            lines.append(line.strip())
        else:
            sys.exit(f"the showcase did not start (exit {program.wait()})")
        layout = Layout(lines)
        reference = next(c for c in layout.cells if c[0] == "rgb24.bmp")

        def drawn(png):
            with Image.open(png) as picture:
                return check_cell(picture.convert("RGB").load(), layout, reference, folder, manifest)[0] == 0

        png = zyn_screenshot.capture_screen_when("platform/imaging.png", drawn)
    finally:
        program.stdin.close()
        program.wait(timeout=60)
    if program.returncode != 0:
        sys.exit(f"the showcase ended with {program.returncode}")

    with Image.open(png) as picture:
        screen = picture.convert("RGB").load()
        failures = []
        for cell in layout.cells:
            worst, allowed = check_cell(screen, layout, cell, folder, manifest)
            print(f"{cell[0]:24s} opacity {cell[1]:4d}: largest difference {worst}")
            if worst > allowed:
                failures.append(f"{cell[0]} at opacity {cell[1]} differs by {worst} (allowed {allowed})")
        wrong = check_shape(screen, layout)
        print(f"region from alpha: {wrong} pixels wrong")
        if wrong:
            failures.append(f"the shaped window differs from the alpha mask at {wrong} pixels")
    print(f"screenshot: {png}")
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()

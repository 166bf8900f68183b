"""The control gallery under Xvfb: uikit_gallery shows the sample skin's Gallery.xml (every item
element and control type of the toolkit) in a skinned dialog, and its pixels are compared with
what skingen.py drew. Screenshots: screenshots/uikit/gallery_normal.png (everything at rest,
with the checked and disabled columns of the button table), gallery_hover.png (the real pointer
over the primary button), gallery_pressed.png (that button pushed by its own WM_LBUTTONDOWN),
gallery_header_pressed.png (a pressed column of the header) and gallery_disabled.png (every
control disabled: grey copies of their pictures). Between them every other button type is
hovered and pressed in turn and checked on the screen."""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "core", "tests"))
import skingen  # noqa: E402
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402

G = skingen.GALLERY
PRIMARY, SECONDARY, LINK, CHECK, RADIO, BASE = range(6)
NORMAL, CHECKED, DISABLED = range(3)
OUTSIDE = "-20 -20"  # a release there clicks nothing


def grey(colour):
    r, g, b = colour[:3]
    value = (r * 299 + g * 587 + b * 114 + 500) // 1000
    return value, value, value


def in_card(card, x, y):
    """A client point of a card's content (the cards' white insides start 1 pixel in)."""
    left, top = {"buttons": (16, 56), "texts": (16, 340), "lists": (444, 56), "inputs": (444, 340),
                 "items": (444, 544)}[card]
    return left + 1 + x, top + 1 + y


def cell(row, column, x=0, y=0):
    """A point of the button table's cell (88 x 28)."""
    return in_card("buttons", 120 + column * 96 + x, 64 + row * 32 + y)


def button_id(row, column):
    return G["buttons"] + 10 * row + column


def near(got, want, tolerance=3):
    return max(abs(g - w) for g, w in zip(got, want)) <= tolerance


def bluish(pixel):
    return pixel[2] - pixel[0] > 40


class Screen:
    def __init__(self, png, origin):
        self.pixels = Image.open(png).convert("RGB").load()
        self.origin = origin

    def at(self, point):
        return self.pixels[self.origin[0] + point[0], self.origin[1] + point[1]][:3]

    def count(self, left, top, width, height, test):
        return sum(1 for y in range(top, top + height) for x in range(left, left + width) if test(self.at((x, y))))


def colour_checks(state):
    """(point, expected colour or pixel test, what) for a state of the gallery: "normal",
    "disabled" (every control disabled)."""
    disabled = state == "disabled"
    face = (lambda colour: grey(colour)) if disabled else (lambda colour: colour)
    checks = [
        (cell(PRIMARY, NORMAL, 10, 4), face(skingen.BRAND), "the primary button's normal strip"),
        (cell(PRIMARY, CHECKED, 10, 4), face(skingen.BRAND_PRESSED) if not disabled else grey(skingen.BRAND),
         "the checked primary button's pressed strip"),
        (cell(PRIMARY, DISABLED, 10, 4), grey(skingen.BRAND), "the disabled primary button's grey strip"),
        (cell(SECONDARY, NORMAL, 10, 4), skingen.WHITE, "the secondary button's normal strip"),
        (cell(SECONDARY, CHECKED, 10, 4), skingen.WHITE if disabled else skingen.darken(skingen.GROUND, 0.06),
         "the checked secondary button's pressed strip"),
        (cell(CHECK, NORMAL, 8, 14), skingen.WHITE, "the check box's empty box"),
        (cell(CHECK, CHECKED, 3, 9), face(skingen.BRAND), "the check box's mark"),
        (cell(RADIO, CHECKED, 8, 14), face(skingen.BRAND), "the radio button's dot"),
        (cell(RADIO, NORMAL, 8, 14), skingen.WHITE, "the radio button's empty disc"),
        (in_card("lists", 16 + 10, 40 + 10), skingen.GROUND, "the header's normal strip"),
        # progress controls at 0, 50 and 100 on a 160-pixel track
        (in_card("texts", 64 + 2, 194 + 6), skingen.HAIRLINE, "the empty progress bar"),
        (in_card("texts", 64 + 78, 194 + 24 + 6), lambda p: not near(p, skingen.HAIRLINE, 8), "the half bar's end"),
        (in_card("texts", 64 + 82, 194 + 24 + 6), skingen.HAIRLINE, "the track after the half bar"),
        (in_card("texts", 64 + 158, 194 + 48 + 6), lambda p: not near(p, skingen.HAIRLINE, 8), "the full bar"),
    ]
    for n, colour in enumerate((skingen.BRAND, skingen.BRAND_HOVER, skingen.BRAND_PRESSED)):
        checks.append((in_card("items", 16 + 88 * n + 8, 100 + 4), colour, f"three-state item {n}"))
    # the combo box's drop-down button: its skin strip over the native one (white, or grey)
    checks.append((in_card("inputs", 112 + 292 - 5, 145 + 4), skingen.WHITE, "the combo box's button strip"))
    for frame in range(skingen.SPINNER_FRAMES):
        x, y = skingen.spinner_probe(frame)
        checks.append((in_card("texts", 16 + 40 * frame + x, 292 + y), skingen.BRAND, f"frame {frame}'s blue quarter"))
    return checks


def ink_checks():
    """(rectangle in client coordinates, pixel test, at least, what)."""
    def rect(card, x, y, w, h):
        return in_card(card, x, y) + (w, h)
    return [
        (rect("texts", 16, 58, 388, 40), lambda p: p[1] > p[0] + 50 and p[1] > p[2] + 20, 3,
         "the markup item's green run"),
        (rect("texts", 16, 58, 388, 40), lambda p: near(p, skingen.DANGER, 40) and p[0] > p[1] + 60, 3,
         "the markup item's red run"),
        (rect("texts", 292, 36, 112, 20), lambda p: p[1] > p[0] + 60 and p[1] > p[2] + 60, 10, "the link item's green"),
        (rect("texts", 16, 124, 388, 40), lambda p: p[0] > 180 and p[2] < 120 and p[0] - p[2] > 100, 5,
         "the markup static's amber run"),
        (rect("texts", 16, 124, 388, 40), bluish, 5, "the markup static's blue run"),
        (rect("items", 16, 40, 48, 48), lambda p: p[1] > p[0] + 40, 200, "the status item's shield for on"),
        (rect("items", 72, 40, 48, 48), lambda p: p[0] > p[1] + 60, 200, "the status item's alert for off"),
        (rect("items", 128, 40, 48, 48), lambda p: p[0] > p[1] + 60, 200, "the status item's alert for paused"),
        (rect("items", 200, 40, 48, 48), lambda p: not near(p, skingen.WHITE, 30), 200, "the resource icon"),
        (rect("items", 256, 48, 32, 32), lambda p: not near(p, skingen.WHITE, 30), 100, "the package icon"),
        (rect("lists", 16, 40, 388, 28), lambda p: max(p) < 120, 30, "the header's texts"),
    ]


def outside_checks():
    """Bands of white between the markup texts and what follows: no ink outside their rectangles."""
    return [(in_card("texts", 16, 98) + (388, 4), "below the markup item"),
            (in_card("texts", 16, 164) + (388, 8), "below the markup static")]


def check(screen, state):
    failures = []
    for point, want, what in colour_checks(state):
        got = screen.at(point)
        ok = want(got) if callable(want) else near(got, want)
        if not ok:
            failures.append(f"{state}: {what} at {point}: {got}, expected {want if not callable(want) else 'other'}")
    if state == "normal":
        for (left, top, width, height), test, least, what in ink_checks():
            count = screen.count(left, top, width, height, test)
            if count < least:
                failures.append(f"{what}: {count} pixels in {(left, top, width, height)}")
        for (left, top, width, height), what in outside_checks():
            count = screen.count(left, top, width, height, lambda p: not near(p, skingen.WHITE, 2))
            if count:
                failures.append(f"ink {what}: {count} pixels")
    return failures


# Per button type, the point that changes with the state and what hover and pressed show there.
STATE_CHECKS = [
    (PRIMARY, (10, 4), skingen.BRAND_HOVER, skingen.BRAND_PRESSED),
    (SECONDARY, (10, 4), skingen.GROUND, skingen.darken(skingen.GROUND, 0.06)),
    (CHECK, (1, 14), bluish, skingen.lighten(skingen.BRAND, 0.85)),
    (RADIO, (1, 14), bluish, skingen.lighten(skingen.BRAND, 0.85)),
]
STATE_CENTRES = {CHECK: (8, 14), RADIO: (8, 14)}


class Gallery:
    def __init__(self, program):
        self.program = program
        self.origin = self.read_ready()

    def read_ready(self):
        line = self.program.stdout.readline().decode("utf-8").strip()
        if not line.startswith("ready "):
            sys.exit(f"the gallery said {line!r} (exit {self.program.poll()})")
        return tuple(int(v) for v in line.split()[1:3])

    def send(self, command):
        self.program.stdin.write((command + "\n").encode("utf-8"))
        self.program.stdin.flush()
        self.origin = self.read_ready()

    def shot(self, name, ready):
        """The screen captured as screenshots/uikit/NAME once ready(screen) holds (or at the
        time-out)."""
        png = zyn_screenshot.capture_screen_when(f"uikit/{name}", lambda png: ready(Screen(png, self.origin)))
        return Screen(png, self.origin)


def main():
    failures = []
    with window_program.run("uikit_gallery") as program:
        gallery = Gallery(program)
        if gallery.origin != G["origin"]:
            failures.append(f"the gallery is at {gallery.origin}, its skin places it at {G['origin']}")
        failures += check(gallery.shot("gallery_normal.png", lambda s: not check(s, "normal")), "normal")

        # The real pointer over each button type, then its own press; released outside it.
        for row, offset, hover, pressed in STATE_CHECKS:
            point = cell(row, NORMAL, *offset)
            ident = button_id(row, NORMAL)
            name = "gallery_hover.png" if row == PRIMARY else "gallery_state.png"
            gallery.send(f"hover {ident}")
            want = hover if callable(hover) else (lambda p, c=hover: near(p, c))
            got = gallery.shot(name, lambda s: want(s.at(point))).at(point)
            if not want(got):
                failures.append(f"row {row} hovered: {got} at {point}")
            centre = STATE_CENTRES.get(row)
            press_point = cell(row, NORMAL, *centre) if centre else point
            gallery.send(f"press {ident}")
            name = "gallery_pressed.png" if row == PRIMARY else "gallery_state.png"
            got = gallery.shot(name, lambda s: near(s.at(press_point), pressed)).at(press_point)
            if not near(got, pressed):
                failures.append(f"row {row} pressed: {got} at {press_point}, expected {pressed}")
            gallery.send(f"release {ident} {OUTSIDE}")
        # The header: a column hot, then pressed while the pointer stays on it.
        column = in_card("lists", 16 + 152 + 60, 40 + 10)
        for command, name, share in (("hover", "gallery_state.png", 0.04), ("press", "gallery_header_pressed.png", 0.09)):
            gallery.send(f"{command} {G['header']} 212 14")
            want = skingen.darken(skingen.GROUND, share)
            got = gallery.shot(name, lambda s: near(s.at(column), want)).at(column)
            if not near(got, want):
                failures.append(f"the header column after {command}: {got}, expected {want}")
        gallery.send(f"release {G['header']} {OUTSIDE}")
        os.remove(os.path.join(os.environ["ZYN_BINARY_DIR"], "screenshots", "uikit", "gallery_state.png"))

        gallery.send("away")
        gallery.send("disable")
        failures += check(gallery.shot("gallery_disabled.png", lambda s: not check(s, "disabled")), "disabled")
        print("screenshots: screenshots/uikit/gallery_*.png")
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

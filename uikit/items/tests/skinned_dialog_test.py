"""The skinned dialog under Xvfb (screenshots/uikit/skinned_dialog.png and
skinned_dialog_reloaded.png): uikit_skinned_dialog shows the dialog of the sample skin's
Test.xml, and its pixels are compared with what skingen.py drew: the round corners outside the
window region show the screen behind (the bare X root, black), the header band in its gradient,
the ground, the card, the status row and its badge, the template's button face and the second
instance's face bound to the secondary look; its translated texts leave ink in their controls.
Then the skin is reloaded from TestVariant.xml: the name edit keeps its window and text, the path
becomes a new static control (the old edit stayed a child until the program dropped it) showing
the dialog's data, without the edit's frame."""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "tests"))
sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "uikit", "core", "tests"))
import skingen  # noqa: E402
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402

ROOT = (0, 0, 0)  # the X root behind every window on the bare server
CARD = (17, 57)   # the white card's corner in the client area (Test.xml)


def card(x, y):
    return CARD[0] + x, CARD[1] + y


def colour_checks():
    """(client point, expected colour, tolerance, what) of the dialog as drawn."""
    width, height = skingen.TEST_DIALOG["size"]
    return [
        ((0, 0), ROOT, 0, "outside the round top-left corner"),
        ((width - 1, 0), ROOT, 0, "outside the round top-right corner"),
        ((0, height - 1), ROOT, 0, "outside the round bottom-left corner"),
        ((width - 1, height - 1), ROOT, 0, "outside the round bottom-right corner"),
        ((3, 3), skingen.header_colour(3), 3, "inside the top-left corner"),
        ((380, 36), skingen.header_colour(36), 3, "the header band near its foot"),
        ((300, 4), skingen.header_colour(4), 3, "the header band near its top"),
        ((8, 260), skingen.GROUND, 2, "the ground"),
        ((16, 150), skingen.HAIRLINE, 2, "the card's hairline"),
        (card(8, 150), skingen.WHITE, 2, "the card"),
        (card(200, 100), skingen.HAIRLINE, 2, "the separator"),
        (card(424, 160), skingen.SAFE_TINT, 2, "the status row"),
        (card(40, 134), skingen.SAFE, 8, "the badge's disc"),
        ((width - 210, height - 38), skingen.BRAND, 3, "the template's button face"),
        ((width - 106, height - 38), skingen.WHITE, 3, "the bound secondary face"),
        ((width - 64, height - 52), skingen.HAIRLINE, 12, "the secondary face's hairline"),
    ]


def near(got, want, tolerance):
    return max(abs(g - w) for g, w in zip(got, want)) <= tolerance


def inked(screen, origin, rect, test):
    left, top, right, bottom = rect
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if test(screen[origin[0] + x, origin[1] + y][:3]))


def bright(pixel):
    return min(pixel) > 220


def unlike(background):
    """A pixel test: the pixel is far from the background (antialiased ink included)."""
    return lambda pixel: sum(abs(p - b) for p, b in zip(pixel, background)) > 90


def ink_checks():
    """(client rectangle, pixel test, at least, what): texts drawn in the controls."""
    def rect(x, y, w, h):
        return x, y, x + w, y + h
    on_white = unlike(skingen.WHITE)
    return [
        (rect(48, 10, 300, 20), bright, 30, "the white title on the header"),
        (rect(*card(16, 18), 88, 24), on_white, 20, "the name label"),
        (rect(*card(112, 18), 318, 24), on_white, 20, "the name in its edit"),
        (rect(*card(48 + 16, 118 + 12), 350, 24), unlike(skingen.SAFE_TINT), 40, "the status text"),
        (rect(264, 268, 96, 28), bright, 30, "the primary button's label"),
        (rect(368, 268, 96, 28), on_white, 20, "the secondary button's label"),
        (rect(*card(112, 58), 318, 24), on_white, 20, "the path"),
    ]


def check(png, origin, reloaded):
    screen = Image.open(png).convert("RGB").load()
    failures = []
    for (x, y), want, tolerance, what in colour_checks():
        got = screen[origin[0] + x, origin[1] + y][:3]
        if not near(got, want, tolerance):
            failures.append(f"{what} at ({x}, {y}): {got}, expected {want}")
    for rect, test, least, what in ink_checks():
        count = inked(screen, origin, rect, test)
        if count < least:
            failures.append(f"{what}: {count} pixels of ink in {rect}")
    # The path control: an edit with a hairline frame, or after the reload a static without.
    x, y = card(312, 59)
    frame = screen[origin[0] + x, origin[1] + y][:3]
    if reloaded and not near(frame, skingen.WHITE, 2):
        failures.append(f"the reloaded path control still has a frame: {frame}")
    if not reloaded and near(frame, skingen.WHITE, 2):
        failures.append("the path edit has no frame")
    return failures


def read_ready(program):
    line = program.stdout.readline().decode("utf-8").strip()
    if not line.startswith("ready "):
        sys.exit(f"the dialog program said {line!r} (exit {program.poll()})")
    left, top, right, bottom = (int(v) for v in line.split()[1:])
    return left, top


def main():
    failures = []
    with window_program.run("uikit_skinned_dialog", ["dialog"]) as program:
        origin = read_ready(program)
        if origin != skingen.TEST_DIALOG["origin"]:
            failures.append(f"the dialog is at {origin}, its skin places it at {skingen.TEST_DIALOG['origin']}")
        png = zyn_screenshot.capture_screen_when("uikit/skinned_dialog.png", lambda shot: not check(shot, origin, False))
        print(f"screenshot: {png}")
        failures += check(png, origin, False)

        program.stdin.write(b"reload\n")
        program.stdin.flush()
        report = program.stdout.readline().decode("utf-8").split()
        if report != ["reloaded", "1", "1", "1", "1"]:
            failures.append(f"the reload reported {report}: name window kept, its text kept, a new path "
                            "control, the old one left a child")
        origin = read_ready(program)
        png = zyn_screenshot.capture_screen_when("uikit/skinned_dialog_reloaded.png",
                                                 lambda shot: not check(shot, origin, True))
        print(f"screenshot: {png}")
        failures += check(png, origin, True)
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

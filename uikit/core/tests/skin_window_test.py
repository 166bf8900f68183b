"""The skin window under Xvfb: images read through the folder skin, the package and the custom
entry's override are on the screen, and the menu bar's "#" items were translated with their
command ids and submenus kept; first in Chinese (screenshots/uikit/skins_2052.png), then after
ApplySkin of the 1033 record (screenshots/uikit/skins_1033.png)."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import window_program  # noqa: E402
import zyn_screenshot  # noqa: E402

# (column, row, dx, dy) -> colour of that pixel of the image drawn there.
BRAND, HOVER, PRESSED = (0x1E, 0x6F, 0xD9), (0x35, 0x80, 0xE0), (0x1B, 0x64, 0xC3)
SAFE, WARNING, DANGER = (0x2E, 0x9E, 0x5B), (0xE8, 0xA3, 0x3D), (0xD9, 0x3A, 0x3A)
EXPECTED_PIXELS = {
    (0, 0, 5, 10): BRAND, (0, 0, 45, 10): HOVER, (0, 0, 75, 10): PRESSED,  # the strip, folder
    (0, 1, 1, 1): DANGER, (0, 1, 18, 1): SAFE, (0, 1, 1, 18): WARNING, (0, 1, 18, 18): BRAND,  # frame corners
    (0, 2, 12, 12): SAFE,  # the PNG badge
    (0, 3, 12, 12): WARNING,  # the TGA badge
    (1, 0, 5, 10): BRAND, (1, 0, 75, 10): PRESSED,  # the strip, package
    (1, 1, 12, 12): DANGER,  # the 32-bit badge, package
    (1, 2, 12, 10): DANGER,  # images/扫描.bmp, stored under a GBK name
    (1, 3, 20, 12): BRAND,  # the package's logo
    (2, 0, 20, 12): SAFE,  # the current skin's logo: the custom override
    (2, 1, 20, 12): BRAND,  # the folder skin's own logo
}

MENUS = {
    2052: ["文件", "快速扫描", "全盘扫描", "", "退出", "设置", "帮助（自定义）", "关于"],
    1033: ["File", "Quick scan", "Full scan", "", "Exit", "Settings", "帮助（自定义）", "About"],
}
MENU_IDS = ["0 -1", "0.0 101", "0.1 102", "0.2 0", "0.3 103", "1 104", "2 -1", "2.0 105"]


def read_ready(program):
    """After a paint: the client origin on the screen, where each image was drawn (client
    coordinates) and the menu items as ("path id", text)."""
    line = program.stdout.readline().decode("utf-8").strip()
    if not line.startswith("ready "):
        sys.exit(f"the window program said {line!r} (exit {program.poll()})")
    origin = tuple(int(v) for v in line.split()[1:])
    images, menu = {}, []
    while True:
        line = program.stdout.readline().decode("utf-8").rstrip("\r\n")
        fields = line.split(" ", 3)
        if fields[0] == "image":
            column, row, x, y = (int(v) for v in line.split()[1:])
            images[(column, row)] = (x, y)
        elif fields[0] == "menu":
            menu.append((fields[1] + " " + fields[2], fields[3] if len(fields) > 3 else ""))
        else:
            return origin, images, menu


def rgb_at(png, x, y):
    ppm = subprocess.run(["convert", png, "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return tuple(ppm[:3])


def close(colour, expected, slack=6):
    return all(abs(a - b) <= slack for a, b in zip(colour, expected))


def check(png, origin, images, menu, language):
    failures = []
    for (column, row, dx, dy), expected in EXPECTED_PIXELS.items():
        if (column, row) not in images:
            failures.append(f"{language}: column {column} row {row} was not drawn")
            continue
        left, top = images[(column, row)]
        got = rgb_at(png, origin[0] + left + dx, origin[1] + top + dy)
        if not close(got, expected):
            failures.append(f"{language}: column {column} row {row} at ({dx}, {dy}) is {got}, not {expected}")
    if [entry[0] for entry in menu] != MENU_IDS:
        failures.append(f"{language}: menu ids and structure {menu}")
    if [entry[1] for entry in menu] != MENUS[language]:
        failures.append(f"{language}: menu texts {[entry[1] for entry in menu]}")
    return failures


def main():
    failures, shots = [], {}
    with window_program.run("uikit_skin_window") as program:
        for language in (2052, 1033):
            if language != 2052:
                program.stdin.write(f"{language}\n".encode())
                program.stdin.flush()
            origin, images, menu = read_ready(program)
            left, top = images.get((2, 1), (0, 0))

            def drawn(png, origin=origin, left=left, top=top):
                if not close(rgb_at(png, origin[0] + left + 20, origin[1] + top + 12), BRAND):
                    return False
                # After the switch, wait until the menu bar and the labels show the new texts.
                return language == 2052 or all(
                    zyn_screenshot.luminance(png, *area) != zyn_screenshot.luminance(shots[2052], *area)
                    for area in ((origin[0], origin[1] - 18, 300, 16), (origin[0] + 16, origin[1] + 56, 180, 32)))

            shots[language] = zyn_screenshot.capture_screen_when(f"uikit/skins_{language}.png", drawn)
            failures += check(shots[language], origin, images, menu, language)
            print(f"screenshot: {shots[language]}")
        # The menu bar lies above the client area: its pixels differ between the two languages.
        bar = [zyn_screenshot.luminance(shots[code], origin[0], origin[1] - 18, 300, 16) for code in (2052, 1033)]
        if bar[0] == bar[1]:
            failures.append("the menu bar looks the same in both languages")
        if not any(value < 100 for row in bar[0] for value in row):
            failures.append("the menu bar shows no text")
    window_program.finish(program, failures)


if __name__ == "__main__":
    main()

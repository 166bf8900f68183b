"""The skinned lists' tests under the session's display: runs uikit_skinned_list_tests.exe and
captures the screen whenever it asks ("screenshot NAME LEFT TOP WIDTH HEIGHT X Y RRGGBB": the
window's rectangle and a screen point that shows the colour once the window reached the X
server), saves the window's part as BUILD/screenshots/NAME and answers on the program's input.
The test's result is the program's."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402


def shows(x, y, rgb):
    want = [(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF]

    def ready(png):
        ppm = subprocess.run(["convert", png, "-crop", f"1x1+{x}+{y}", "+repage", "ppm:-"], check=True,
                             capture_output=True).stdout
        return all(abs(a - b) <= 2 for a, b in zip(ppm[-3:], want))
    return ready


def capture(name, left, top, width, height, x, y, rgb):
    png = zyn_screenshot.capture_screen_when(name, shows(x, y, rgb))
    subprocess.run(["convert", png, "-crop", f"{width}x{height}+{left}+{top}", "+repage", png], check=True)


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", "uikit_skinned_list_tests.exe")],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    for raw in program.stdout:
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        print(line, flush=True)
        if line.startswith("screenshot "):
            fields = line.split()
            name, numbers, rgb = fields[1], [int(f) for f in fields[2:8]], int(fields[8], 16)
            capture(name, *numbers, rgb)
            program.stdin.write(b"done\n")
            program.stdin.flush()
    program.stdin.close()
    sys.exit(program.wait(timeout=60))


if __name__ == "__main__":
    main()

"""Screenshots of the Wine session's X display for host tests.

    sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
    import zyn_screenshot
    png = zyn_screenshot.capture_screen("uikit/main_window.png")    # BUILD/screenshots/...
    png = zyn_screenshot.capture_screen_when("uikit/main_window.png", drawn)  # once drawn(png)
    rows = zyn_screenshot.luminance(png, left, top, width, height)  # one list per pixel row

The session must be running (any program started through ZYN_WINE_RUN starts it)."""
import os
import re
import subprocess
import time


def session_display(build=None):
    """The X display (":N") of the build folder's Wine session."""
    build = build or os.environ["ZYN_BINARY_DIR"]
    script = os.path.join(os.environ["ZYN_SOURCE_DIR"], "scripts", "wine-session.sh")
    env = subprocess.run([script, build, "env"], check=True, capture_output=True, text=True).stdout
    match = re.search(r"^export DISPLAY='([^']+)'", env, re.M)
    if not match:
        raise RuntimeError("the Wine session has no display")
    return match.group(1)


def window_png(window="root", build=None):
    """The PNG bytes of an X window of the session (the whole screen by default). ImageMagick
    reads the window alone; xwd walks every window on the screen first and exits on an X error
    when another program's window goes away meanwhile, as happens while other tests run."""
    return subprocess.run(["import", "-silent", "-window", window, "png:-"], check=True, stdout=subprocess.PIPE,
                          env={**os.environ, "DISPLAY": session_display(build)}).stdout


def capture_screen(name, build=None):
    """Saves the whole screen as BUILD/screenshots/<name> (a .png path) and answers its path."""
    build = build or os.environ["ZYN_BINARY_DIR"]
    png = os.path.join(build, "screenshots", name)
    os.makedirs(os.path.dirname(png), exist_ok=True)
    with open(png, "wb") as out:
        out.write(window_png(build=build))
    return png


def capture_screen_when(name, ready, timeout=30, build=None):
    """Captures the screen again and again until ready(png) holds or `timeout` seconds passed,
    and answers the last capture: Wine hands a window's drawing to the X server some time after
    the program has painted it, later still on a loaded machine."""
    deadline = time.monotonic() + timeout
    while True:
        png = capture_screen(name, build)
        if ready(png) or time.monotonic() > deadline:
            return png
        time.sleep(0.2)


def _read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM (P6, maxval 255)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise RuntimeError("unexpected picture format")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


def luminance(png, left, top, width, height):
    """The rectangle's pixels as rows of luminance values (0 black to 255 white)."""
    ppm = subprocess.run(["convert", png, "-crop", f"{width}x{height}+{left}+{top}", "+repage", "ppm:-"],
                         check=True, capture_output=True).stdout
    got_width, got_height, pixels = _read_ppm(ppm)
    if (got_width, got_height) != (width, height):
        raise RuntimeError(f"the rectangle lies outside the screen ({got_width}x{got_height})")
    values = [(pixels[i] * 299 + pixels[i + 1] * 587 + pixels[i + 2] * 114) // 1000
              for i in range(0, len(pixels), 3)]
    return [values[y * width:(y + 1) * width] for y in range(height)]

"""The quarantine viewer started from the main program: the real Zynvg.exe from a staged program
folder under Xvfb, the home page's link "打开隔离区" (1663) clicked with the pointer (screenshots/viewer/main-home.png) starting
ZynRidad.exe, whose window "Zyn杀毒文件恢复区" shows (screenshots/viewer/from-main.png); the viewer
minimised, a second click on the link restores that same window and starts no second copy (the
crash reporter logs "Initialize" once for ZynRidad.exe). Then the viewer's close box ends it
("OnExiting" logged) and a log-off ends Zynvg.exe with 0."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "app", "zynvg", "tests"))
import zynvg_window_test as zynvg  # noqa: E402

# The middle of the home page's quarantine link (1663), in the main window (Main.xml: right-aligned
# to x 732 on the row from y 426 to 446).
QUARANTINE_LINK = (712, 436)
VIEWER_CLOSE = (556, 20)  # the viewer's close box, in its window (Ridad.xml)


def viewer_events(folder):
    """The crash reporter's events logged by ZynRidad.exe, in order."""
    with open(os.path.join(folder, "crash", "CrashReport.log"), encoding="utf-8", errors="replace") as log:
        return [line.split()[4] for line in log if len(line.split()) > 4 and line.split()[3] == "ZynRidad.exe"]


def click_link(main_window):
    """Clicks the quarantine link as a user does and answers the viewer's window line."""
    zynvg.xdo("mousemove", main_window[0] + QUARANTINE_LINK[0], main_window[1] + QUARANTINE_LINK[1], "click", 1,
              "mousemove", 1020, 760)
    return zynvg.drive("wait-viewer", zynvg.WAIT_MS)[0]


def main():
    zynvg.ensure_session()
    folder = zynvg.stage("viewer-from-main")
    viewer_pid = None
    try:
        with zynvg.running(os.path.join(folder, "Zynvg.exe"), folder) as main_program:
            shown = zynvg.drive("wait-shown", zynvg.WAIT_MS)[0]
            main_window = zynvg.rect(shown)
            # The home page with its link, as the user sees it before the click.
            zynvg.shot("main-home.png", shown, [(300, 16, zynvg.BRAND), (400, 300, (255, 255, 255))], label="viewer")
            line = click_link(main_window)
            viewer_pid = line.split()[6]
            # The blue band and the empty list's white ground.
            zynvg.shot("from-main.png", line, [(300, 16, zynvg.BRAND), (288, 250, (255, 255, 255))], over=True,
                       label="viewer")

            zynvg.drive("minimize-viewer", zynvg.WAIT_MS)
            line = click_link(main_window)
            if line.split()[6] != viewer_pid:
                sys.exit(f"the second 1663 showed another viewer: {line} (first pid {viewer_pid})")

            box = zynvg.rect(line)
            zynvg.xdo("mousemove", box[0] + VIEWER_CLOSE[0], box[1] + VIEWER_CLOSE[1], "click", 1,
                      "mousemove", 1020, 760)
            # A dialog program's exit code is whatever its last message left; the viewer has to end.
            zynvg.drive("wait-exit", viewer_pid, zynvg.WAIT_MS)
            viewer_pid = None
            zynvg.drive("endsession", 1, "wait-gone", zynvg.WAIT_MS)
            code = main_program.wait(timeout=30)
    finally:
        if viewer_pid:  # the viewer Zynvg.exe started for this test, left by a failed step
            zynvg.drive("end", viewer_pid)
    if code != 0:
        sys.exit(f"Zynvg.exe ended with {code}")
    events = viewer_events(folder)
    if events != ["Initialize", "OnExiting"]:
        sys.exit(f"ZynRidad.exe's copies as the crash reporter logged them: {events}")

if __name__ == "__main__":
    main()

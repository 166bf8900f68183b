"""The gallery of the MFC window layer under the session's X display: runs zyn_mfc_gallery.exe,
points at the control that has a tooltip once the program is ready, saves the screen as
BUILD/screenshots/platform/gallery.png while the main window, the modal data-exchange dialog and
the tooltip are all shown, lets the program finish, and checks what it reported (see
gallery/GalleryApp.cpp for its course)."""
import os
import queue
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

EXPECTED = {
    # Creation-time attachment: the dialog's object sees its first messages.
    "creation_order": "WM_NCCREATE,WM_NCCALCSIZE,WM_CREATE,WM_INITDIALOG",
    # The list box was made owner-drawn variable in PreSubclassWindow: every row was measured.
    "ownerlist_variable": "1",
    "ownerlist_measured": "5",
    "ownerlist_heights": "22,30,38,22,30",
    # GetDlgItem answers the attached object, else a temporary one.
    "getdlgitem_attached": "1",
    "getdlgitem_temporary": "1",
    # The memory DC's bitmap member is the object of the selected bitmap.
    "current_bitmap_is_member": "1",
    "select_answers_member": "1",
    "detached_bitmap_kept": "1",
    "header_items": "3",
    "listctrl_checks": "1,0,1",
    "tree_first_child": "本地磁盘 (C:)",
    "progress": "0,60,100",
    "menu": "2,文件(&F),3",
    "bitmapbutton_size": "96x26",
    # Reflection: the control first; the parent only when the control declines.
    "reflect_declined": "child,parent",
    "reflect_handled": "child",
    "ownerbutton_drawn": "1",
    "ownerlist_drawn": "1",
    "colored_static_reflected": "1",
    # Data exchange: a text that is no number, then a valid one, then a control the dialog lacks.
    "ddx_not_a_number": "0",
    "ddx_number": "1,4096",
    "ddx_missing_control": "0",
    # Exceptions thrown in handlers are reported and the program goes on.
    "exception_mfc_survived": "1",
    "exception_std_survived": "1",
    # The temporary object made before the loop is gone once the loop was idle.
    "temporary_after_idle": "gone",
    "filedialog_result": "1",
    "filedialog_name": "扫描报告.txt",
    "filedialog_title_ext": "扫描报告|txt",
    "exchange_loaded": "42,病毒库",
    "tooltip_shown": "1",
    "exchange_result": "1",
    "exchange_saved": "123,木马库,0,清除",
    # WM_QUIT in the inner modal loop ends both loops and then the program, with its code.
    "nested_inner": "-1",
    "nested_outer": "-1",
    "exit_code": "7",
}

# The framework's prompts, in the order the course raises them.
EXPECTED_BOXES = [
    "61712:请输入一个整数。",      # "12abc" into an int (AFX_IDP_PARSE_INT)
    "0:不支持所请求的操作。",      # DDX of a control the dialog lacks (CNotSupportedException)
    "0:不支持所请求的操作。",      # CNotSupportedException thrown in a handler
    "61704:程序发生内部错误。",    # another C++ exception in a handler (AFX_IDP_INTERNAL_FAILURE)
]

PROGRAM_EXIT_CODE = 7


def read_lines(stream, lines):
    for raw in stream:
        lines.put(raw.decode("utf-8").rstrip("\r\n"))
    lines.put(None)


class Gallery:
    def __init__(self, program):
        wine_run = os.environ["ZYN_WINE_RUN"].split()
        self.process = subprocess.Popen(wine_run + [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lines = queue.Queue()
        threading.Thread(target=read_lines, args=(self.process.stdout, self.lines), daemon=True).start()
        self.facts = {}
        self.boxes = []

    def take(self, timeout):
        """Reads one report; False at the end of the output."""
        line = self.lines.get(timeout=timeout)
        if line is None:
            return False
        print(line)
        name, _, value = line.partition("=")
        if name == "box":
            self.boxes.append(value)
        else:
            self.facts[name] = value
        return True

    def wait_for(self, key, timeout=60):
        """Reads reports until `key` arrives; answers its value."""
        while key not in self.facts:
            if not self.take(timeout):
                sys.exit(f"the gallery ended before reporting {key} (exit {self.process.wait()})")
        return self.facts[key]

    def finish(self):
        """Lets the gallery end its course; answers its exit code once its reports are read."""
        self.process.stdin.write(b"finish\n")
        self.process.stdin.close()
        code = self.process.wait(timeout=60)
        while self.take(timeout=10):
            pass
        return code


def xdotool(*arguments):
    display = zyn_screenshot.session_display()
    subprocess.run(["xdotool", *arguments], check=True, env=dict(os.environ, DISPLAY=display))


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    gallery = Gallery(os.path.join(build, "bin", "zyn_mfc_gallery.exe"))
    try:
        gallery.wait_for("ready")
        x, y = gallery.facts["tool_point"].split(",")
        # Two moves, so that the tooltip sees the pointer arrive and rest over the control.
        xdotool("mousemove", x, y)
        xdotool("mousemove_relative", "--", "2", "1")
        gallery.wait_for("tooltip_rect", timeout=20)
        rects = {name: [int(v) for v in gallery.facts[name].split(",")]
                 for name in ("main_rect", "exchange_rect", "tooltip_rect")}
        png = zyn_screenshot.capture_screen_when("platform/gallery.png", lambda png: all_drawn(png, rects))
        print(f"screenshot: {png}")
        if not all_drawn(png, rects):
            sys.exit("the windows and the tooltip did not all reach the screen")
    finally:
        code = gallery.finish()

    failures = [f"{key}: expected {value!r}, got {gallery.facts.get(key)!r}"
                for key, value in EXPECTED.items() if gallery.facts.get(key) != value]
    if gallery.boxes != EXPECTED_BOXES:
        failures.append(f"prompts: expected {EXPECTED_BOXES}, got {gallery.boxes}")
    if code != PROGRAM_EXIT_CODE:
        failures.append(f"the gallery ended with {code}, expected {PROGRAM_EXIT_CODE}")
    if failures:
        sys.exit("\n".join(failures))


def all_drawn(png, rects):
    """The two windows show their light bottom margins (the bare display is black), and the
    tooltip its grey top border over its white inside."""
    def block(left, top, width, height):
        return [value for row in zyn_screenshot.luminance(png, left, top, width, height) for value in row]
    margins = [block(r[0] + 8, r[3] - 10, 16, 4) for r in (rects["main_rect"], rects["exchange_rect"])]
    tip = rects["tooltip_rect"]
    border = block(tip[0] + 4, tip[1], tip[2] - tip[0] - 8, 1)
    inside = block(tip[0] + 2, tip[1] + 2, 4, 2)
    return (all(v > 150 for m in margins for v in m) and all(40 < v < 200 for v in border)
            and all(v > 220 for v in inside))


if __name__ == "__main__":
    main()

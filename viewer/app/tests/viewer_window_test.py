"""The quarantine viewer ZynRidad.exe under Xvfb, end to end: the real service quarantines three
files under protection (the EICAR test file, random bytes carrying a test signature, a file with
a Chinese name), and more as the steps need them, and the viewer lists, searches, restores
(to the former place and into a folder picked in the shell's folder browser), restores all
(to the end, and stopped by its question), deletes (also when the store refuses: the item is
back at the next start) and empties them, driven with the real pointer and keyboard (xdotool).
The fixture program (viewer_window_fixture.cpp) holds the service and answers questions about
files, windows and the store; it can hold the store's lock, so that restores wait while the
stop question is asked, and the store's files, so that the store refuses a delete.
Screenshots in screenshots/viewer/: list.png (the three rows as listed), rows.png and
search.png (the list as the steps leave it), restore.png, restore-missing.png, browse.png (the
folder browser at the picked folder), restore-picked.png, restore-all.png, refused-delete.png,
refused-back.png, stop-question.png, restore-all-stopped.png, drop-confirm.png, empty.png."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "tests"))
import zyn_screenshot  # noqa: E402

MAIN_TITLE = "Zyn杀毒文件恢复区"
# Where Ridad.xml puts things, in the main window's client coordinates (the window has no frame).
LIST_ORIGIN = (17, 97)
LIST_SIZE = (542, 318)
ACTION_COLUMN = 168 + 140 + 110  # the left edge of the link buttons' column in the list
RESTORE_X, DELETE_X = ACTION_COLUMN + 6 + 20, ACTION_COLUMN + 6 + 41 + 6 + 20
PROBE_X = LIST_ORIGIN[0] + 532  # right of every column: only the row's fill
SEARCH = (110, 68)
FIND_NEXT = (268, 68)
RESTORE_ALL = (418, 68)
EMPTY_ALL = (514, 68)
CLOSE = (556, 20)
# The dialogs' buttons (OK or start at the left, cancel, close, stop or finish at the right).
DIALOG_LEFT_BUTTON = {"restore": (276, 194), "restore-all": (276, 194), "drop-confirm": (240, 174)}
DIALOG_RIGHT_BUTTON = {"restore": (364, 194), "restore-all": (364, 194), "drop-confirm": (328, 174)}

# The close box of the restore and restore-all dialogs; the restore dialog's browse button; the
# shell's folder browser and the stop question by their titles.
DIALOG_CLOSE = (400, 20)
BROWSE = (360, 98)
BROWSER_TITLE = "选择文件夹"
QUESTION_TITLE = "ZynRidad"

# The main window goes to the screen's top-left corner, the dialogs to its right.
DIALOG_PLACE = (592, 120)

GREY_ROW, WHITE_ROW, MARKED_ROW = (246, 246, 246), (255, 255, 255), (255, 253, 208)


class Fixture:
    def __init__(self):
        wine_run = os.environ["ZYN_WINE_RUN"].split()
        program = os.path.join(os.environ["ZYN_BINARY_DIR"], "bin", "viewer_window_fixture.exe")
        self.process = subprocess.Popen(wine_run + [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.read()
        if not line.startswith("ready "):
            sys.exit(f"the fixture did not start: {line!r}")
        self.folder = line[len("ready "):]

    def read(self):
        return self.process.stdout.readline().decode("utf-8").rstrip("\r\n")

    def ask(self, command):
        self.process.stdin.write((command + "\n").encode("utf-8"))
        self.process.stdin.flush()
        answer = self.read()
        print(f"> {command}\n< {answer}", flush=True)
        return answer

    def close(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
        except OSError:
            pass
        self.process.wait(timeout=120)

    def quarantine(self, name, kind, folder):
        answer = self.ask(f"quarantine {name} {kind} {folder}").split(" ")
        if answer[0] != "ok":
            sys.exit(f"{name} was not quarantined")
        return answer[1], answer[2]

    def window(self, title):
        answer = self.ask(f"window {title}").split()
        if answer[0] != "rect":
            return None
        return tuple(int(value) for value in answer[1:])

    def rows(self):
        return int(self.ask("rows").split()[1])

    def wait_rows(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while self.rows() != count:
            if time.monotonic() > deadline:
                sys.exit(f"the list did not come to {count} rows")
            time.sleep(0.2)


class Screen:
    """One capture of the screen, with its pixels."""

    def __init__(self, name, ready=lambda screen: True, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            self.png = zyn_screenshot.capture_screen(name)
            size = subprocess.run(["identify", "-format", "%w %h", self.png], check=True, capture_output=True,
                                  text=True).stdout.split()
            self.width, self.height = int(size[0]), int(size[1])
            self.rgb = subprocess.run(["convert", self.png, "-depth", "8", "rgb:-"], check=True,
                                      capture_output=True).stdout
            if ready(self) or time.monotonic() > deadline:
                return
            time.sleep(0.3)

    def at(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])


def row_fills(screen, window, count):
    """(top, bottom, colour) of the list's first `count` rows, read down the list's right edge:
    row 0 (grey, or light yellow when marked) gives the row height, since the row below it always
    has another colour; [] while the rows are not on the screen."""
    x = window[0] + PROBE_X
    top = window[1] + LIST_ORIGIN[1]
    bottom = top + LIST_SIZE[1]
    first = next((y for y in range(top, bottom) if screen.at(x, y) in (GREY_ROW, MARKED_ROW)), None)
    if first is None or count == 0:
        return []
    height = next((y for y in range(first, bottom) if screen.at(x, y) != screen.at(x, first)), bottom) - first
    rows = []
    for index in range(count):
        row_top = first + index * height
        rows.append((row_top, row_top + height, screen.at(x, row_top + height // 2)))
    return rows


class Viewer:
    def __init__(self, fixture, expected_rows):
        self.fixture = fixture
        if not fixture.ask("viewer").startswith("ok"):
            sys.exit("the viewer did not start")
        if not fixture.window(MAIN_TITLE):
            sys.exit("the viewer showed no window")
        self.window = place_window(fixture, MAIN_TITLE, 0, 0)
        fixture.wait_rows(expected_rows)

    def point(self, x, y, origin=None):
        origin = origin or self.window
        return origin[0] + x, origin[1] + y

    def click(self, x, y, origin=None):
        px, py = self.point(x, y, origin)
        xdotool("mousemove", str(px), str(py))
        time.sleep(0.15)
        xdotool("click", "1")
        time.sleep(0.3)

    def rows_on_screen(self, name):
        count = self.fixture.rows()
        screen = Screen(name, lambda s: len(row_fills(s, self.window, count)) == count)
        return screen, row_fills(screen, self.window, count)

    def row_centre(self, rows, index):
        top, bottom, _ = rows[index]
        return (top + bottom) // 2 - self.window[1]

    def click_link(self, rows, index, x):
        self.click(LIST_ORIGIN[0] + x, self.row_centre(rows, index))

    def dialog(self, title):
        if not self.fixture.window(title):
            sys.exit(f"the dialog {title} did not show")
        return place_window(self.fixture, title, DIALOG_PLACE[0], DIALOG_PLACE[1])

    def close(self):
        self.click(*CLOSE)
        if not self.fixture.ask("ended").startswith("exit "):
            sys.exit("the viewer did not end when closed")


def place_window(fixture, title, x, y):
    """Moves the window as a user drags it, and answers its new rectangle. Under Wine on a bare X
    server a window shown over another window of the program keeps the part that overlaps it
    black until it is moved away (measured: moving it back turns that part black again), so the
    test keeps the dialogs beside the main window; the pointer reaches them all the same. The X
    window is the client area: a window with a frame (a message box, the folder browser) has its
    client area's corner at (x, y) and its frame around it."""
    deadline = time.monotonic() + 10
    moved = False
    while fixture.ask(f"client {title}") != f"at {x} {y}" and time.monotonic() < deadline:
        if not moved:
            moved = move_x_window(title, x, y)
        time.sleep(0.1)
    return fixture.window(title)


def move_x_window(title, x, y):
    """Moves the X window with that name; False when none was found. The search walks every window
    on the screen and fails when another program's window goes away meanwhile, so callers ask again."""
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], capture_output=True, text=True,
                           env=dict(os.environ, DISPLAY=zyn_screenshot.session_display())).stdout.split()
    if found:
        xdotool("windowmove", found[0], str(x), str(y))
    return bool(found)


def host_path(path):
    """The host's path of a path on the prefix's drive C: (the test removes folders from the host
    side: under Wine a folder that a process watches stays until the watch ends, although
    RemoveDirectory succeeds)."""
    script = os.path.join(os.environ["ZYN_SOURCE_DIR"], "scripts", "wine-session.sh")
    env = subprocess.run([script, os.environ["ZYN_BINARY_DIR"], "env"], check=True, capture_output=True,
                         text=True).stdout
    prefix = re.search(r"^export WINEPREFIX='([^']+)'", env, re.M).group(1)
    return os.path.join(prefix, "drive_c", *path[3:].split("\\"))


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, env=dict(os.environ, DISPLAY=zyn_screenshot.session_display()))


def type_text(text):
    xdotool("type", "--delay", "80", text)
    time.sleep(0.5)


def clear_search(viewer):
    viewer.click(*SEARCH)
    xdotool("key", "End")
    xdotool("key", "--repeat", "16", "BackSpace")
    time.sleep(0.3)


failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        failures.append(what)


def marked_rows(viewer, name):
    _, rows = viewer.rows_on_screen(name)
    return [index for index, row in enumerate(rows) if row[2] == MARKED_ROW]


def main():
    fixture = Fixture()
    try:
        run(fixture)
    finally:
        fixture.close()
    if failures:
        sys.exit("; ".join(failures))


def run(fixture):
    # Oldest first: each item in a folder of its own, so that the restore dialog tells them apart.
    eicar, eicar_sha = fixture.quarantine("eicar.com", "eicar", "a")
    noise, _ = fixture.quarantine("noise.bin", "noise", "b")
    chinese, chinese_sha = fixture.quarantine("病毒样本.com", "eicar", "c")

    viewer = Viewer(fixture, 3)
    screen, rows = viewer.rows_on_screen("viewer/list.png")
    check([row[2] for row in rows] == [GREY_ROW, WHITE_ROW, GREY_ROW], f"three rows, grey, white, grey: {rows}")
    print(f"screenshot: {screen.png}")

    # Search: two characters find nothing, a third marks the row; find next goes on below; the
    # year and month of today's quarantine find rows by date.
    clear_search(viewer)
    type_text("no")
    check(marked_rows(viewer, "viewer/search.png") == [], "two characters mark no row")
    type_text("i")
    check(marked_rows(viewer, "viewer/search.png") == [1], "'noi' marks the noise file's row, the second")
    clear_search(viewer)
    type_text(time.strftime("%Y-%m"))
    marked = marked_rows(viewer, "viewer/search.png")
    check(marked == [0], f"the year and month mark the first row: {marked}")
    viewer.click(*FIND_NEXT)
    check(marked_rows(viewer, "viewer/search.png") == [1], "find next marks the second row")
    # Below the last row the mark goes.
    viewer.click(LIST_ORIGIN[0] + 200, LIST_ORIGIN[1] + LIST_SIZE[1] - 20)
    check(marked_rows(viewer, "viewer/search.png") == [], "a click below the rows clears the mark")

    # Restore to the former place: the oldest row, the EICAR file of folder a.
    _, rows = viewer.rows_on_screen("viewer/rows.png")
    viewer.click_link(rows, 2, RESTORE_X)
    dialog = viewer.dialog("恢复文件")
    check(fixture.ask("text 恢复文件 1001") == "text " + eicar[:eicar.rindex("\\") + 1],
          "the restore dialog offers the former folder")
    Screen("viewer/restore.png")
    viewer.click(*DIALOG_LEFT_BUTTON["restore"], origin=dialog)
    check(fixture.ask("gone 恢复文件") == "gone", "the restore dialog closes")
    fixture.wait_rows(2)
    check(fixture.ask(f"sha {eicar}") == f"sha {eicar_sha}", "the file is back, byte for byte")
    check(fixture.ask(f"trusted {eicar}") == "trusted 1", "the restored file is on the trusted list")
    fixture.ask("settle")
    check(fixture.ask(f"sha {eicar}") == f"sha {eicar_sha}", "protection leaves the trusted file alone")

    # A folder that no longer exists: box 102, the item stays.
    chinese_folder = host_path(chinese[:chinese.rindex("\\")])
    os.rmdir(chinese_folder)
    _, rows = viewer.rows_on_screen("viewer/rows.png")
    viewer.click_link(rows, 0, RESTORE_X)
    dialog = viewer.dialog("恢复文件")
    viewer.click(*DIALOG_LEFT_BUTTON["restore"], origin=dialog)
    check(viewer.fixture.window("恢复失败") is not None, "a missing folder shows the box")
    place_window(fixture, "恢复失败", DIALOG_PLACE[0], DIALOG_PLACE[1] + 240)
    Screen("viewer/restore-missing.png")
    xdotool("key", "Return")
    check(fixture.ask("gone 恢复失败") == "gone", "the box closes")
    viewer.click(*DIALOG_RIGHT_BUTTON["restore"], origin=dialog)
    check(fixture.ask("gone 恢复文件") == "gone", "cancel closes the restore dialog")
    check(fixture.rows() == 2, "the item stays")
    os.mkdir(chinese_folder)

    # Delete: the noise row (now the second) goes at once, and its item with it.
    items = int(fixture.ask("items").split()[1])
    _, rows = viewer.rows_on_screen("viewer/rows.png")
    viewer.click_link(rows, 1, DELETE_X)
    fixture.wait_rows(1, timeout=5)
    check(int(fixture.ask("items").split()[1]) == items - 1, "the deleted item left the store")
    viewer.close()

    # Restore into a folder picked in the folder browser, then restore-all over three items, one
    # of which cannot go back (a folder stands at its place), then a delete the store refuses.
    second, second_sha = fixture.quarantine("second.com", "eicar", "e")
    blocked, blocked_sha = fixture.quarantine("blocked.com", "eicar", "d")
    chosen, chosen_sha = fixture.quarantine("chosen.com", "eicar", "p")
    viewer = Viewer(fixture, int(fixture.ask("items").split()[1]))
    restore_to_picked_folder(viewer, chosen, chosen_sha)
    fixture.ask(f"mkdir {blocked}")
    restore_all(viewer, [(second, second_sha), (chinese, chinese_sha)])
    os.rmdir(host_path(blocked))
    refused_delete(viewer)

    # The refused item is listed again, and restore-all over it and two more is stopped.
    later, later_sha = fixture.quarantine("later.com", "eicar", "f")
    last, _ = fixture.quarantine("last.com", "eicar", "g")
    viewer = Viewer(fixture, 3)
    check(int(fixture.ask("items").split()[1]) == 3, "the item whose delete was refused is in the store")
    Screen("viewer/refused-back.png")
    stopped_restore_all(viewer, [(blocked, blocked_sha), (later, later_sha)], [last])
    empty_all(viewer)
    viewer.close()


def restore_to_picked_folder(viewer, path, sha):
    """The newest row restored into the folder "picked" beside the item's own folders, chosen in
    the shell's folder browser with the keyboard: down the tree from the desktop to My Computer,
    drive C:, the work folder at its root, then the folder, typed as the tree's incremental
    search finds it."""
    fixture = viewer.fixture
    work = path[:path.rindex("\\", 0, path.rindex("\\"))]
    picked = work + "\\picked"
    check(fixture.ask(f"mkdir {picked}") == "ok", "the folder to pick is made")
    items = int(fixture.ask("items").split()[1])
    _, rows = viewer.rows_on_screen("viewer/rows.png")
    viewer.click_link(rows, 0, RESTORE_X)
    dialog = viewer.dialog("恢复文件")
    viewer.click(*BROWSE, origin=dialog)
    if not fixture.window(BROWSER_TITLE):
        sys.exit("the folder browser did not show")
    place_window(fixture, BROWSER_TITLE, DIALOG_PLACE[0], DIALOG_PLACE[1] + 240)
    # The desktop's entries: the root folder, the recycle bin, the documents, My Computer.
    for key in ("Down", "Down", "Down", "Down", "Right", "Down", "Right"):
        xdotool("key", key)
        time.sleep(0.2)
    type_text(work[3:])
    xdotool("key", "Right")
    type_text("picked")
    Screen("viewer/browse.png")
    xdotool("key", "Return")
    check(fixture.ask(f"gone {BROWSER_TITLE}") == "gone", "the folder browser closes")
    check(fixture.ask("text 恢复文件 1001") == "text " + picked, "the picked folder is in the restore dialog")
    Screen("viewer/restore-picked.png")
    viewer.click(*DIALOG_LEFT_BUTTON["restore"], origin=dialog)
    check(fixture.ask("gone 恢复文件") == "gone", "the restore dialog closes")
    fixture.wait_rows(items - 1)
    landed = picked + path[path.rindex("\\"):]
    check(fixture.ask(f"sha {landed}") == f"sha {sha}", "the file landed in the picked folder, byte for byte")
    check(fixture.ask(f"sha {path}") == "sha none", "nothing came back at the former place")
    check(int(fixture.ask("items").split()[1]) == items - 1, "the restored item left the store")
    check(fixture.ask(f"trusted {landed}") == "trusted 1", "the file in the picked folder is on the trusted list")


def wait_summary(fixture):
    summary = ""
    for _ in range(100):
        summary = fixture.ask("text 全部恢复 1900")
        if "操作完成" in summary:
            break
        time.sleep(0.2)
    return summary


def restore_all(viewer, restored):
    """Restore-all over every row; one of them cannot go back and keeps its row."""
    fixture = viewer.fixture
    rows_before = fixture.rows()
    viewer.click(*RESTORE_ALL)
    dialog = viewer.dialog("全部恢复")
    viewer.click(*DIALOG_LEFT_BUTTON["restore-all"], origin=dialog)
    summary = wait_summary(fixture)
    check(summary == f"text 操作完成!恢复成功 {rows_before - 1} 个文件，失败 1 个。", f"the summary: {summary}")
    Screen("viewer/restore-all.png")
    viewer.click(*DIALOG_RIGHT_BUTTON["restore-all"], origin=dialog)
    check(fixture.ask("gone 全部恢复") == "gone", "finish closes the dialog")
    check(fixture.rows() == 1, "the item that could not go back keeps its row")
    for path, sha in restored:
        check(fixture.ask(f"sha {path}") == f"sha {sha}", f"restore-all brought {path} back")


def refused_delete(viewer):
    """The store's files held open by another program: the delete's row goes all the same, the
    item stays in the store."""
    fixture = viewer.fixture
    items = int(fixture.ask("items").split()[1])
    check(fixture.ask("hold-files").startswith("ok"), "the store's files are held")
    _, rows = viewer.rows_on_screen("viewer/rows.png")
    viewer.click_link(rows, 0, DELETE_X)
    fixture.wait_rows(0, timeout=5)
    Screen("viewer/refused-delete.png")
    check(int(fixture.ask("items").split()[1]) == items, "the refused item stays in the store")
    viewer.close()
    fixture.ask("release-files")


def ask_stop(viewer, dialog, button):
    """Presses the button and moves the stop question beside the dialog."""
    viewer.click(*button, origin=dialog)
    if not viewer.fixture.window(QUESTION_TITLE):
        sys.exit("the stop question did not show")
    place_window(viewer.fixture, QUESTION_TITLE, DIALOG_PLACE[0], DIALOG_PLACE[1] + 240)


def answer_question(fixture, key):
    xdotool("key", key)
    check(fixture.ask(f"gone {QUESTION_TITLE}") == "gone", f"{key} answers the stop question")


def stopped_restore_all(viewer, restored, left):
    """Restore-all stopped by its question while the store keeps each restore waiting (its lock
    held). The dialog's close box asks first, and Cancel on that question goes on. The stop
    button's question comes while the oldest item's restore waits: that restore is finished, and
    its row goes, while the question is open; Cancel goes on. OK while the next restore waits:
    the window waits for it, its row goes all the same, and the newest item counts as a failure,
    staying in the store and off the trusted list."""
    fixture = viewer.fixture
    viewer.click(*RESTORE_ALL)
    dialog = viewer.dialog("全部恢复")
    check(fixture.ask("hold-lock") == "ok", "the store's lock is held")
    viewer.click(*DIALOG_LEFT_BUTTON["restore-all"], origin=dialog)
    ask_stop(viewer, dialog, DIALOG_CLOSE)
    answer_question(fixture, "Escape")
    check(fixture.window("全部恢复") is not None, "the dialog stays open")

    ask_stop(viewer, dialog, DIALOG_RIGHT_BUTTON["restore-all"])
    check(fixture.ask("release-lock") == "ok", "the store's lock is let go")
    fixture.wait_rows(2, timeout=10)
    Screen("viewer/stop-question.png")
    check(fixture.window(QUESTION_TITLE) is not None, "the restored item's row went while the question is open")
    check(fixture.ask("hold-lock") == "ok", "the store's lock is held again")
    answer_question(fixture, "Escape")

    ask_stop(viewer, dialog, DIALOG_RIGHT_BUTTON["restore-all"])
    answer_question(fixture, "Return")
    check(fixture.ask("release-lock") == "ok", "the store's lock is let go while the window waits")
    summary = wait_summary(fixture)
    check(summary == "text 操作完成!恢复成功 2 个文件，失败 1 个。", f"the summary after the stop: {summary}")
    Screen("viewer/restore-all-stopped.png")
    check(fixture.rows() == 1, "the item not restored keeps its row")
    check(fixture.ask("items") == "items 1", "the item not restored stays in the store")
    for path, sha in restored:
        check(fixture.ask(f"sha {path}") == f"sha {sha}", f"{path} stays restored")
    for path in left:
        check(fixture.ask(f"sha {path}") == "sha none", f"{path} stays quarantined")
        check(fixture.ask(f"trusted {path}") == "trusted 0", f"{path} is not left on the trusted list")
    viewer.click(*DIALOG_RIGHT_BUTTON["restore-all"], origin=dialog)  # finish
    check(fixture.ask("gone 全部恢复") == "gone", "finish closes the dialog")


def empty_all(viewer):
    """Empty all asks once and empties the store."""
    fixture = viewer.fixture
    viewer.click(*EMPTY_ALL)
    dialog = viewer.dialog("清空隔离区")
    Screen("viewer/drop-confirm.png")
    viewer.click(*DIALOG_LEFT_BUTTON["drop-confirm"], origin=dialog)
    check(fixture.ask("gone 清空隔离区") == "gone", "the question closes")
    fixture.wait_rows(0, timeout=5)
    check(fixture.ask("items") == "items 0", "the store is empty")
    Screen("viewer/empty.png")


if __name__ == "__main__":
    main()

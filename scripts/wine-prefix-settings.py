#!/usr/bin/env python3
"""Settings of the test prefix (and of ./run.sh's), applied to a freshly booted prefix:

  wine-prefix-settings.py PREFIX

- The host stays reachable as drive Z: (the tests start programs by their host paths), but as a
  network drive, so that every walk or watch of the fixed drives (a full scan, the filter
  driver's watch mode) stays inside the prefix and never reaches the build machine.
- The users' shell folders (Desktop, Documents, ...) become real folders inside the prefix
  instead of links to the host user's home.
- The Windows font faces the programs ask for map onto WenQuanYi Micro Hei, so that Chinese text
  renders, and a crashing program ends at once (exit code 5) instead of waiting in the crash
  dialog of Wine's debugger.

The registry part is written as PREFIX/drive_c/settings.reg (UTF-16, regedit 5 format) for the
caller to import with regedit."""
import os
import sys

FACE = "WenQuanYi Micro Hei"
LINK = "wqy-microhei.ttc," + FACE
REPLACED = ["宋体", "SimSun", "NSimSun", "新宋体", "微软雅黑", "Microsoft YaHei", "黑体", "SimHei"]
LINKED = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI", "Arial", "Microsoft Sans Serif"]


def multi_sz(text):
    data = (text + "\0\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)


def registry_lines():
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += ['"%s"="%s"' % (name, FACE) for name in REPLACED]
    lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]"]
    lines += ['"%s"=%s' % (name, multi_sz(LINK)) for name in LINKED]
    lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000']
    lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Wine\Drives]", '"z:"="network"']
    return lines


def own_shell_folders(prefix):
    """Replaces every link of the prefix's user folders that leads out of the prefix by an empty
    folder of its own."""
    users = os.path.join(prefix, "drive_c", "users")
    root = os.path.realpath(prefix)
    for folder, subfolders, files in os.walk(users):
        for name in subfolders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path) and not os.path.realpath(path).startswith(root + os.sep):
                os.unlink(path)
                os.mkdir(path)


def main():
    prefix = sys.argv[1]
    own_shell_folders(prefix)
    with open(os.path.join(prefix, "drive_c", "settings.reg"), "wb") as out:
        out.write(b"\xff\xfe" + "\r\n".join(registry_lines() + [""]).encode("utf-16-le"))


main()

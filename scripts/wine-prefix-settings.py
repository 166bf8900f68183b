#!/usr/bin/env python3
"""Writes the .reg file (UTF-16, regedit 5 format) of the test prefix's settings: the Windows
font faces the programs ask for map onto WenQuanYi Micro Hei, so that Chinese text renders in a
fresh prefix, and a crashing program ends at once (exit code 5) instead of waiting in the crash
dialog of Wine's debugger."""
import sys

FACE = "WenQuanYi Micro Hei"
LINK = "wqy-microhei.ttc," + FACE
REPLACED = ["宋体", "SimSun", "NSimSun", "新宋体", "微软雅黑", "Microsoft YaHei", "黑体", "SimHei"]
LINKED = ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI", "Arial", "Microsoft Sans Serif"]


def multi_sz(text):
    data = (text + "\0\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)


lines = ["Windows Registry Editor Version 5.00", "",
         r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
lines += ['"%s"="%s"' % (name, FACE) for name in REPLACED]
lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]"]
lines += ['"%s"=%s' % (name, multi_sz(LINK)) for name in LINKED]
lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000']
with open(sys.argv[1], "wb") as out:
    out.write(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))

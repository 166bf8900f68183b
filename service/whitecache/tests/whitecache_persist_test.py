#!/usr/bin/env python3
"""The white cache's database across two runs of the service's cache, read independently.

A first process adds files to wcachedb.db; the file is then deciphered page by page with the
independent reader of the page format (platform/db/tests) under the pass phrase of the service's
setting, and its table read with Python's sqlite3; a second process finds the files again.

usage: whitecache_persist_test.py WHITECACHE_TOOL_EXE   (env ZYN_WINE_RUN, ZYN_SOURCE_DIR,
ZYN_BINARY_DIR)
"""
import configparser
import os
import re
import shlex
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["ZYN_SOURCE_DIR"], "platform", "db", "tests"))
import page_format_test as pages  # noqa: E402  the independent reader

TOOL = None
SCHEMA = ("CREATE TABLE WhiteCache (filepath varchar(300) UNIQUE,mtime char(255),atime char(255),"
          "size INTEGER(8))")


def pass_phrase():
    ini = configparser.ConfigParser()
    ini.read(os.path.join(os.path.dirname(TOOL), "Zynrp.ini"))
    return ini["WhiteCache"]["PassPhrase"]


def win_path(path):
    return "Z:" + path.replace("/", "\\")


def run_tool(*args):
    cmd = shlex.split(os.environ["ZYN_WINE_RUN"]) + [TOOL] + list(args)
    r = subprocess.run(cmd, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode().split()


class WhiteCachePersistTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(dir=os.environ.get("ZYN_BINARY_DIR"))
        self.db = os.path.join(self.tmp.name, "wcachedb.db")
        self.files = []
        for name, content in (("clean.exe", b"MZ clean"), ("it's.dll", b"MZ quoted"),
                              ("changed.sys", b"MZ before")):
            path = os.path.join(self.tmp.name, name)
            with open(path, "wb") as f:
                f.write(content)
            self.files.append(path)

    def tearDown(self):
        self.tmp.cleanup()

    def deciphered_rows(self):
        with open(self.db, "rb") as f:
            data = f.read()
        self.assertEqual(0, len(data) % pages.PAGE_SIZE)
        self.assertNotEqual(pages.MAGIC, data[:pages.SALT_SIZE])  # enciphered, salt in front
        for path in self.files:
            self.assertNotIn(os.path.basename(path).upper().encode(), data)
        key = pages.page_key(pass_phrase(), data[:pages.SALT_SIZE])
        plain = os.path.join(self.tmp.name, "plain.db")
        with open(plain, "wb") as f:
            f.write(b"".join(pages.decrypt_page(data, n, key)
                             for n in range(1, len(data) // pages.PAGE_SIZE + 1)))
        db = sqlite3.connect(plain)
        try:
            self.assertEqual("ok", db.execute("PRAGMA integrity_check").fetchone()[0])
            self.assertEqual(SCHEMA, db.execute(
                "SELECT sql FROM sqlite_master WHERE name = 'WhiteCache'").fetchone()[0])
            return db.execute("SELECT filepath, mtime, atime, size FROM WhiteCache").fetchall()
        finally:
            db.close()

    def test_rows_persist_deciphered_independently_and_are_found_again(self):
        code, out = run_tool(win_path(self.db), "add", *map(win_path, self.files))
        self.assertEqual(0, code)
        self.assertEqual(["added", "3"], out)

        rows = {r[0]: r for r in self.deciphered_rows()}
        self.assertEqual({win_path(p).upper() for p in self.files}, set(rows))
        for path in self.files:
            _, mtime, atime, size = rows[win_path(path).upper()]
            self.assertEqual(os.path.getsize(path), size)
            self.assertRegex(mtime, r"^\d{4}-\d{2}-\d{2} [ \d]\d:\d{2}:\d{2}$")
            self.assertRegex(atime, r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")

        with open(self.files[2], "ab") as f:
            f.write(b" and after")
        code, out = run_tool(win_path(self.db), "check", *map(win_path, self.files))
        self.assertEqual(0, code)
        self.assertEqual(["1", "1", "0"], out)
        self.assertEqual(2, len(self.deciphered_rows()))  # the changed file's row went at close


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()

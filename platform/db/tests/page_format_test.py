#!/usr/bin/env python3
"""The encrypted database page format, checked against independent implementations.

Each page is AES-256-CFB (128-bit feedback, no padding) under a random IV kept in the page's last
16 bytes; page 1's first 16 bytes hold the salt in place of the SQLite magic and are not
enciphered. The key is PBKDF2-HMAC-SHA1 (4,000 iterations) of the pass phrase over that salt, or
the 32 bytes written as x'<64 hex>'. Pages are 1024 bytes, with no HMAC.

usage: page_format_test.py CIPHERDB_TOOL_EXE   (env ZYN_WINE_RUN, ZYN_BINARY_DIR)
"""
import hashlib
import os
import shlex
import sqlite3
import subprocess
import sys
import tempfile
import unittest

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

try:  # cryptography 48 moved CFB among the decrepit modes
    from cryptography.hazmat.decrepit.ciphers.modes import CFB
except ImportError:
    from cryptography.hazmat.primitives.ciphers.modes import CFB

PAGE_SIZE = 1024
RESERVE = 16  # the IV
SALT_SIZE = 16
KDF_ITER = 4000
MAGIC = b"SQLite format 3\0"
WRONG_NOTADB = 26
TEXT_ENCODINGS = {1: "utf-8", 2: "utf-16-le", 3: "utf-16-be"}  # header bytes 56-59

PASSPHRASE = "wc-Key-#10"
RAW_KEY = bytes(range(0x20, 0x40))
KEYS = {"pass phrase": PASSPHRASE, "raw key": "x'%s'" % RAW_KEY.hex()}
# A quote, Chinese text and a row long enough to need overflow pages.
ROWS = ["first row", "it's quoted", "中文 路径 C:\\测试\\文件.exe", "long " + "0123456789" * 300]

TOOL = None


def page_key(key, salt):
    if key.startswith("x'"):
        return bytes.fromhex(key[2:-1])
    return hashlib.pbkdf2_hmac("sha1", key.encode(), salt, KDF_ITER, 32)


def cfb(key, iv):
    return Cipher(algorithms.AES(key), CFB(iv))


def page(data, number):
    return data[(number - 1) * PAGE_SIZE:number * PAGE_SIZE]


def decrypt_page(data, number, key):
    """The plaintext of page `number` as SQLite wrote it (the magic restored on page 1)."""
    raw = page(data, number)
    start = SALT_SIZE if number == 1 else 0
    iv = raw[-RESERVE:]
    d = cfb(key, iv).decryptor()
    body = d.update(raw[start:-RESERVE]) + d.finalize()
    return (MAGIC if number == 1 else b"") + body + iv


def encrypt_page(plain, number, key, salt):
    iv = os.urandom(RESERVE)
    start = SALT_SIZE if number == 1 else 0
    e = cfb(key, iv).encryptor()
    body = e.update(plain[start:-RESERVE]) + e.finalize()
    return (salt if number == 1 else b"") + body + iv


def openssl_key(key, salt):
    if key.startswith("x'"):
        return key[2:-1]
    out = subprocess.run(
        ["openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA1", "-kdfopt", "pass:" + key,
         "-kdfopt", "hexsalt:" + salt.hex(), "-kdfopt", "iter:%d" % KDF_ITER, "PBKDF2"],
        check=True, capture_output=True, text=True).stdout
    return out.strip().replace(":", "").lower()


def openssl_decrypt_page(data, number, key):
    raw = page(data, number)
    start = SALT_SIZE if number == 1 else 0
    iv = raw[-RESERVE:]
    return subprocess.run(
        ["openssl", "enc", "-d", "-aes-256-cfb", "-nopad", "-K", openssl_key(key, data[:SALT_SIZE]),
         "-iv", iv.hex()], input=raw[start:-RESERVE], check=True, capture_output=True).stdout


def win_path(path):
    return "Z:" + path.replace("/", "\\")


def run_tool(*args):
    cmd = shlex.split(os.environ["ZYN_WINE_RUN"]) + [TOOL] + list(args)
    return subprocess.run(cmd, capture_output=True, timeout=120)


class PageFormatTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(dir=os.environ.get("ZYN_BINARY_DIR"))
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write_with_tool(self, name, key):
        path = os.path.join(self.dir, name)
        r = run_tool("write", win_path(path), key, *ROWS)
        self.assertEqual(0, r.returncode, r.stderr.decode(errors="replace"))
        self.assertEqual(b"ok %d" % len(ROWS), r.stdout.strip())
        with open(path, "rb") as f:
            return f.read()

    def test_tool_databases_decrypt_independently(self):
        for label, key in KEYS.items():
            with self.subTest(label):
                data = self.write_with_tool(label.replace(" ", "_") + ".db", key)
                self.assertEqual(0, len(data) % PAGE_SIZE)
                self.assertGreater(len(data) // PAGE_SIZE, 3)  # overflow pages in use
                salt = data[:SALT_SIZE]
                self.assertNotEqual(MAGIC, salt)
                k = page_key(key, salt)

                page1 = decrypt_page(data, 1, k)
                self.assertEqual(PAGE_SIZE, int.from_bytes(page1[16:18], "big"))
                self.assertEqual(RESERVE, page1[20])
                encoding = TEXT_ENCODINGS[int.from_bytes(page1[56:60], "big")]
                self.assertIn("CREATE TABLE notes".encode(encoding), page1)
                page2 = decrypt_page(data, 2, k)
                self.assertEqual(0x0D, page2[0])  # the table's leaf page
                for text in ROWS[:3]:
                    self.assertIn(text.encode(encoding), page2)
                    self.assertNotIn(text.encode(encoding), data)

                self.assertEqual(page1[SALT_SIZE:-RESERVE], openssl_decrypt_page(data, 1, key))
                self.assertEqual(page2[:-RESERVE], openssl_decrypt_page(data, 2, key))

                plain_path = os.path.join(self.dir, "decrypted.db")
                with open(plain_path, "wb") as f:
                    f.write(b"".join(decrypt_page(data, n, k)
                                     for n in range(1, len(data) // PAGE_SIZE + 1)))
                db = sqlite3.connect(plain_path)
                try:
                    self.assertEqual("ok", db.execute("PRAGMA integrity_check").fetchone()[0])
                    self.assertEqual(ROWS, [r[0] for r in db.execute(
                        "SELECT text FROM notes ORDER BY id")])
                finally:
                    db.close()
                os.remove(plain_path)

    def test_wrong_key_is_refused(self):
        path = os.path.join(self.dir, "keyed.db")
        self.write_with_tool("keyed.db", PASSPHRASE)
        for key in (PASSPHRASE[:-1], "x'%s'" % bytes(32).hex()):
            with self.subTest(key):
                r = run_tool("dump", win_path(path), key)
                self.assertEqual(1, r.returncode)
                self.assertIn(b"database error %d" % WRONG_NOTADB, r.stderr)

    def test_independently_enciphered_databases_open_in_tool(self):
        for label, key in KEYS.items():
            with self.subTest(label):
                plain_path = os.path.join(self.dir, "plain.db")
                db = sqlite3.connect(plain_path)
                db.execute("PRAGMA page_size = %d" % PAGE_SIZE)
                db.execute("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT NOT NULL)")
                db.executemany("INSERT INTO notes(text) VALUES (?)", [(t,) for t in ROWS])
                db.commit()
                db.close()
                # The stock shell reserves the IV's room on every page.
                subprocess.run(["sqlite3", plain_path], input=".filectrl reserve_bytes %d\nVACUUM;\n"
                               % RESERVE, check=True, capture_output=True, text=True)
                with open(plain_path, "rb") as f:
                    plain = f.read()
                os.remove(plain_path)
                self.assertEqual(RESERVE, plain[20])
                self.assertEqual(PAGE_SIZE, int.from_bytes(plain[16:18], "big"))

                salt = os.urandom(SALT_SIZE)
                k = page_key(key, salt)
                path = os.path.join(self.dir, label.replace(" ", "_") + "_enciphered.db")
                with open(path, "wb") as f:
                    f.write(b"".join(encrypt_page(page(plain, n), n, k, salt)
                                     for n in range(1, len(plain) // PAGE_SIZE + 1)))

                r = run_tool("dump", win_path(path), key)
                self.assertEqual(0, r.returncode, r.stderr.decode(errors="replace"))
                expected = ["notes|%d|%s" % (i + 1, t) for i, t in enumerate(ROWS)]
                self.assertEqual(expected, r.stdout.decode().splitlines())


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()

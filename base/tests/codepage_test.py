#!/usr/bin/env python3
"""Runs the resource reader's code-page test in a Chinese (ACP 936) and a Western (ACP 1252)
locale: the language of the version resource read follows the process's ANSI code page.

    codepage_test.py zb_resource_tests.exe
"""
import os
import subprocess
import sys

from wine_session import wine_command


def main():
    exe = sys.argv[1]
    failed = False
    for lang, acp in (('zh_CN.UTF-8', 936), ('C.UTF-8', 1252)):
        env = {'ZYN_EXPECT_ACP': str(acp)}
        result = subprocess.run(wine_command([exe, '--gtest_filter=ZBRCFromFile.SystemCodePage'], lang, env),
                                capture_output=True, text=True, errors='replace', timeout=120)
        print(f'--- LANG={lang} (expecting ACP {acp}): exit {result.returncode}')
        print(result.stdout[-2000:], result.stderr[-2000:])
        failed |= result.returncode != 0
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

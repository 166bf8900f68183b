#!/usr/bin/env python3
"""Times ZBPEInfo::GetInfo (every item) and pefile's full parse on the same files: the build's
programs and DLLs (test and bench executables left out) and a set of the Wine prefix's system
DLLs. Beside it, our time without the trust check and the signer details, and the time of the
system's catalogue hash alone (WinTrust's computation over the whole file, which the trust check
asks for and which is most of Wine's share): pefile's time over that is the highest ratio any
information call with the trust check could reach here. Prints "ratio: X" last.

    peinfo_bench.py SOURCE_DIR BUILD_DIR
"""
import glob
import os
import subprocess
import sys
import time

import pefile

ROUNDS = 5
SYSTEM = ['kernel32.dll', 'user32.dll', 'ntdll.dll', 'shell32.dll', 'ole32.dll', 'crypt32.dll', 'wintrust.dll',
          'msvcrt.dll', 'advapi32.dll', 'gdi32.dll', 'comctl32.dll', 'wininet.dll', 'notepad.exe', 'version.dll']


def files(build):
    system32 = os.path.join(build, 'wine', 'prefix', 'drive_c', 'windows', 'system32')
    found = [os.path.join(system32, name) for name in SYSTEM]
    built = glob.glob(os.path.join(build, 'bin', '*.exe')) + glob.glob(os.path.join(build, 'bin', '*.[dD][lL][lL]'))
    found += sorted(f for f in built if not os.path.basename(f).startswith(('zb_', 'test_')) and
                    '_test' not in os.path.basename(f) and '_bench' not in os.path.basename(f))
    return [f for f in found if os.path.isfile(f)]


def pefile_seconds(paths):
    start = time.perf_counter()
    for _ in range(ROUNDS):
        for path in paths:
            pe = pefile.PE(path)  # full load: every directory, resources and version included
            pe.close()
    return time.perf_counter() - start


def ours_seconds(top, build, paths):
    session = os.path.join(top, 'scripts', 'wine-session.sh')
    windows = ['Z:' + p.replace('/', '\\') for p in paths]
    script = f'eval "$({session} {build} env)"; exec wine "$@"'
    exe = os.path.join(build, 'bin', 'zb_peinfo_bench.exe')
    out = subprocess.run(['bash', '-c', script, 'wine', exe, str(ROUNDS)] + windows, capture_output=True, text=True,
                         check=True).stdout
    values = dict(line.split(': ', 1) for line in out.splitlines() if ': ' in line)
    return float(values['seconds']), float(values['without trust']), float(values['catalogue hash'])


def main():
    top, build = sys.argv[1:3]
    paths = files(build)
    mb = sum(os.path.getsize(p) for p in paths) / 1e6
    print(f'{len(paths)} files, {mb:.1f} MB, {ROUNDS} rounds')
    ours, without_trust, catalogue_hash = ours_seconds(top, build, paths)
    theirs = pefile_seconds(paths)
    print(f'GetInfo (every item): {ours:.3f} s')
    print(f'GetInfo without the trust check and signer: {without_trust:.3f} s '
          f'(pefile / that: {theirs / without_trust:.1f})')
    print(f'the system\'s catalogue hash alone: {catalogue_hash:.3f} s (pefile / that: {theirs / catalogue_hash:.1f})')
    print(f'pefile (full parse):  {theirs:.3f} s')
    print(f'ratio: {theirs / ours:.1f}')


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Times the imaging kit's decode and resize (zyn_imaging_bench.exe under Wine) and ImageMagick's
convert on the same 2048 x 2048 RGBA PNG, whole runs taken in turn; prints "ratio: X" last
(ImageMagick's best time / ours).

    imaging_bench.py SOURCE_DIR BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROUNDS = 7
SIDE, TARGET = 2048, 4096
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")


def make_picture(path):
    """A picture like a large skin image: smooth colour fields with fine detail, and an alpha
    channel that fades from the centre outwards."""
    subprocess.run([CONVERT, "-size", f"{SIDE}x{SIDE}", "-seed", "7", "plasma:steelblue-orange",
                    "(", "-size", f"{SIDE}x{SIDE}", "radial-gradient:white-black", ")",
                    "-alpha", "off", "-compose", "CopyOpacity", "-composite", "PNG32:" + path], check=True)


def run_seconds(command, env=None):
    start = time.perf_counter()
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command[0]} failed ({result.returncode}): {result.stderr.strip()}")
    return seconds, result.stdout


def wine_env(top, build):
    """The Wine session's environment, as scripts/wine-session.sh gives it."""
    script = f'eval "$({top}/scripts/wine-session.sh {build} env)"; env -0'
    raw = subprocess.run(["bash", "-c", script], check=True, capture_output=True).stdout
    return dict(entry.split("=", 1) for entry in raw.decode().split("\0") if "=" in entry)


def main():
    top, build = sys.argv[1:3]
    env = wine_env(top, build)
    exe = os.path.join(build, "bin", "zyn_imaging_bench.exe")
    with tempfile.TemporaryDirectory(dir=build) as folder:
        picture = os.path.join(folder, "in.png")
        make_picture(picture)
        print(f"picture: {SIDE}x{SIDE} RGBA, {os.path.getsize(picture) / 1e6:.1f} MB; resized to {TARGET}x{TARGET}")
        ours_command = ["wine", exe, "Z:" + picture.replace("/", "\\"), str(TARGET), str(TARGET)]
        theirs_command = [CONVERT, picture, "-sample", f"{TARGET}x{TARGET}!", "null:"]
        run_seconds(ours_command, env)  # the first run loads Wine's DLLs from disk: not a user's run
        ours, theirs, inside = [], [], []
        for _ in range(ROUNDS):
            seconds, out = run_seconds(ours_command, env)
            ours.append(seconds)
            steps = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
            inside.append((float(steps["decode"].split()[0]), float(steps["resize"].split()[0])))
            theirs.append(run_seconds(theirs_command)[0])
    decode, resize = min(inside, key=sum)
    print(f"ours (whole run under Wine): {min(ours) * 1000:.0f} ms best, {sorted(ours)[ROUNDS // 2] * 1000:.0f} ms median")
    print(f"  inside the process: decode {decode:.0f} ms, resize {resize:.0f} ms")
    print(f"ImageMagick convert:         {min(theirs) * 1000:.0f} ms best, {sorted(theirs)[ROUNDS // 2] * 1000:.0f} ms median")
    print(f"ratio: {min(theirs) / min(ours):.2f}")


if __name__ == "__main__":
    main()

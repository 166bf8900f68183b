#!/usr/bin/env bash
# Decoding a 2048 x 2048 RGBA PNG and resizing it by pixel replication to 4096 x 4096: the
# imaging kit's FCObjImage (Load, then Stretch) in a program under Wine against ImageMagick's
# "convert in.png -sample 4096x4096! null:" with its defaults, on the same file in one run;
# prints "ratio: X" (ImageMagick's time / ours) last.
#   bench/imaging.sh [BUILD_DIR]      (default: build)
# Both are timed as whole runs, as a user starts them (process start and exit included), the
# best of several rounds taken in turn; the time of our decode and resize inside the process is
# printed beside.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target zyn_imaging_bench >/dev/null
"$top/scripts/wine-session.sh" "$build" ensure
exec /usr/bin/python3 "$top/bench/imaging_bench.py" "$top" "$build"

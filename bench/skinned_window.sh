#!/usr/bin/env bash
# The skinned dialog against the same dialog template without a skin file, in one run.
#   bench/skinned_window.sh [BUILD_DIR]      (default: build)
# 100 dialogs of each kind created, shown, painted with their controls and destroyed, the kinds
# alternating over 3 rounds (the best round of each counts), inside a Wine virtual desktop: as
# on Windows, top-level windows there are not X windows, whose unmapping makes Wine wait about
# 2 s for a window manager that bare Xvfb does not have. Prints both times and
# "ratio: X" = plain time / skinned time last; the goal is 0.5 or more.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target uikit_skinned_window_bench >/dev/null || { echo "skinned_window.sh: the build failed" >&2; exit 1; }
data="$build/bench/skinned_window"
/usr/bin/python3 "$top/uikit/tests/skingen.py" samples "$data"
report="$data/report.txt"
windows() { echo "Z:$1" | tr / '\\'; }
"$top/scripts/wine-run.sh" "$build" explorer /desktop=bench,1024x768 \
  "$(windows "$build/bin/uikit_skinned_window_bench.exe")" "$(windows "$data/full")" "$(windows "$report")"
[ -s "$report" ] || { echo "skinned_window.sh: the benchmark failed" >&2; exit 1; }
tr -d '\r' < "$report"

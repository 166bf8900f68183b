#!/usr/bin/env bash
# The skinned list control against a plain report list view, in one run, in one visible window
# of the build's Wine session: 10,000 rows into each (same three columns, 32-pixel rows; the
# plain list shows the values as texts, ours the sample skin's listitem_sample template), both
# filled with WM_SETREDRAW off, then every page painted once (LVM_ENSUREVISIBLE and
# UpdateWindow).
#   bench/skinned_list.sh [BUILD_DIR]      (default: build)
# Prints both insert times per row and both paint times with each list's own WM_PAINT handling
# in them (the rest of a page is the scrolling and the screen's update, which both lists share),
# and "ratio: X" = the plain list view's paint time / ours last; the goal is 1 or more.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target uikit_skinned_list_bench >/dev/null || { echo "skinned_list.sh: the build failed" >&2; exit 1; }
data="$build/bench/skinned_list"
/usr/bin/python3 "$top/uikit/tests/skingen.py" samples "$data"
root="Z:$(echo "$data/full" | tr / '\\')"
"$top/scripts/wine-run.sh" "$build" "$build/bin/uikit_skinned_list_bench.exe" "$root" | tr -d '\r'

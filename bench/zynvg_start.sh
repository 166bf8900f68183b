#!/usr/bin/env bash
# Zynvg.exe's cold start (process creation until its main window is visible, painted and
# answering) against a plain Win32 program showing one dialog window, same warm Wine prefix,
# the two alternating; the medians of 7 runs each and "ratio: X" = plain / Zynvg last (goal:
# 0.5 or more). Zynvg.exe runs from the build's bin folder, with the product skin beside it.
#   bench/zynvg_start.sh [BUILD_DIR]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target zynvg_start_bench Zynvg >/dev/null || { echo "zynvg_start.sh: the build failed" >&2; exit 1; }
cd "$build/bin"
"$top/scripts/wine-run.sh" "$build" ./zynvg_start_bench.exe "$(echo "Z:$build/bin/Zynvg.exe" | tr / '\\')"

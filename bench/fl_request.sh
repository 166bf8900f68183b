#!/usr/bin/env bash
# Requests through the filter driver's control pipe against a bare named pipe answering the same
# messages, in one run; prints "ratio: X" (bare pipe time / driver time) last.
#   bench/fl_request.sh [BUILD_DIR]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target fl_request_bench >/dev/null
cd "$build/bin"
"$top/scripts/wine-run.sh" "$build" ./fl_request_bench.exe

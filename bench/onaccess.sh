#!/usr/bin/env bash
# On-access requests through the filter driver's control pipe to the running service: a cached
# clean file, an uncached clean 1 MB file and a request answered without scanning, in one run;
# prints "ratio: X" (plain request time / cached request time) last.
#   bench/onaccess.sh [BUILD_DIR]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target onaccess_bench >/dev/null
cd "$build/bin"
"$top/scripts/wine-run.sh" "$build" ./onaccess_bench.exe

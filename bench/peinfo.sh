#!/usr/bin/env bash
# The information call with every item (ZBPEInfo::GetInfo) against Python's pefile parsing the
# same files fully (headers, imports, exports, resources, version), in one run; prints
# "ratio: X" (pefile time / ours) last.
#   bench/peinfo.sh [BUILD_DIR]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target zb_peinfo_bench >/dev/null
"$top/scripts/wine-session.sh" "$build" ensure
exec /usr/bin/python3 "$top/bench/peinfo_bench.py" "$top" "$build"

#!/usr/bin/env bash
# MD5 throughput of the base library's ZBMD5 against OpenSSL's MD5 (the dependency build), on
# the same buffers in one run; prints "ratio: X" (ours / OpenSSL) last.
#   bench/md5.sh [BUILD_DIR]      (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target zb_md5_bench >/dev/null
cd "$build/bin"
"$top/scripts/wine-run.sh" "$build" ./zb_md5_bench.exe

#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything and runs every test under Wine.
#   ./test.sh [ctest arguments, e.g. -L base]
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build="$top/build"
"$top/scripts/setup-system.sh"
"$top/scripts/build.sh" "$build"
"$top/scripts/wine-session.sh" "$build" start
trap '"$top/scripts/wine-session.sh" "$build" stop' EXIT
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

#!/usr/bin/env bash
# Configures (once) and builds the tree into BUILD_DIR (default: build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
deps=$("$top/scripts/build-deps.sh")
if [ ! -f "$build/build.ninja" ] || ! grep -qsx "ZYN_DEPS_DIR:PATH=$deps" "$build/CMakeCache.txt"; then
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZYN_DEPS_DIR:PATH="$deps" >/dev/null
fi
cmake --build "$build"

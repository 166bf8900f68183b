#!/usr/bin/env bash
# Sets up, builds and stages the program folder, then starts the suite under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build="$top/build"
"$top/scripts/setup-system.sh"
"$top/scripts/build.sh" "$build"
stage="$build/stage/Zyn"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
echo "Program folder: $stage"
(cd "$stage" && find . -type f | sort | sed 's|^\./|  |')

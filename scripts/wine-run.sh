#!/usr/bin/env bash
# Runs a Windows program in the Wine session of a build folder (ctest's emulator).
#   wine-run.sh BUILD_DIR program.exe [args...]
# The session is started on first use; its exit code is the program's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1; shift
"$here/wine-session.sh" "$build" ensure
eval "$("$here/wine-session.sh" "$build" env)"
exec wine "$@"

#!/usr/bin/env bash
# Sets up, builds and stages the program folder, then installs it in a Wine prefix of its own
# and starts what the suite has so far: the real-time protection service.
#   ./run.sh          stages, installs and starts; waits for Enter (on a terminal), then stops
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
files=$(find "$stage" -type f | wc -l)
bytes=$(du -sb "$stage" | cut -f1)
echo "Program folder size: $files files, $bytes bytes ($(du -sh "$stage" | cut -f1))"

# A session of its own, so that the installed service never runs in the tests' prefix.
session="$build/stage"
"$top/scripts/wine-session.sh" "$session" start
trap '"$top/scripts/wine-session.sh" "$session" stop' EXIT
eval "$("$top/scripts/wine-session.sh" "$session" env)"
target="$WINEPREFIX/drive_c/Program Files/Zyn"
rm -rf "$target"
cp -a "$stage" "$target"

echo "Installing and starting the service Zynrp..."
# "/install" waits until the service runs: exit code 1 when it could not be installed, 2 when it
# never reached running.
status=0
wine 'C:\Program Files\Zyn\Zynrp.exe' /install || status=$?
wine sc query Zynrp | tr -d '\r' | sed '/^$/d'
if [ "$status" -ne 0 ]; then
  echo "Zynrp /install failed with exit code $status" >&2
  wine sc delete Zynrp >/dev/null 2>&1 || true
  exit 1
fi
if [ -t 0 ]; then
  read -r -p "The service runs in $WINEPREFIX. Press Enter to stop it. " _
fi
wine sc delete Zynrp >/dev/null 2>&1 || true

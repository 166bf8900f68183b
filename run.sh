#!/usr/bin/env bash
# Sets up, builds and stages the program folder, then installs it in a Wine prefix of its own
# and starts what the suite has so far: the real-time protection service, then the main program
# Zynvg.exe in a Wine virtual desktop with a taskbar and notification area. With DISPLAY set the
# desktop opens on that display; without, on the session's own Xvfb display, where a screenshot
# is written once the main window is painted and the way to watch it live is printed.
#   ./run.sh          stages, installs and starts; waits for Enter (on a terminal) or for the
#                     program's end, then stops everything it started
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
person_display=${DISPLAY:-}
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

# The main program in a desktop named "shell" (the name that gives it a taskbar); the driver of
# the tests joins that desktop to learn when the window is painted.
desktop_size=1024x768
wine reg add 'HKCU\Software\Wine\AppDefaults\zynvg_driver.exe\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
if [ -n "$person_display" ]; then
  echo "Starting Zynvg.exe on the display $person_display..."
  DISPLAY=$person_display wine explorer /desktop=shell,$desktop_size 'C:\Program Files\Zyn\Zynvg.exe' &
else
  echo "Starting Zynvg.exe on the display $DISPLAY (Xvfb)..."
  wine explorer /desktop=shell,$desktop_size 'C:\Program Files\Zyn\Zynvg.exe' &
fi
desktop=$!
stop_program() {
  kill "$desktop" 2>/dev/null || true
  wine sc delete Zynrp >/dev/null 2>&1 || true
  "$top/scripts/wine-session.sh" "$session" stop
}
trap stop_program EXIT
if ! (DISPLAY=${person_display:-$DISPLAY} wine "$build/bin/zynvg_driver.exe" wait-shown 60000); then
  echo "Zynvg.exe did not show its window" >&2
  exit 1
fi
if [ -z "$person_display" ]; then
  shot="$build/screenshots/run/zynvg.png"
  mkdir -p "$(dirname "$shot")"
  sleep 0.5  # Wine hands the painted window to the X server shortly after the paint
  import -silent -window root "$shot"
  echo "Screenshot: $shot"
  echo "Watch and use it live: x11vnc -display $DISPLAY -localhost -nopw -forever"
  echo "  then point any VNC viewer at localhost:5900."
fi
if [ -t 0 ]; then
  echo "Zynvg.exe and the service run in $WINEPREFIX."
  echo "Press Enter to stop them (or exit Zynvg.exe from its tray menu)."
  # Until Enter, or until the program ended.
  until read -r -t 1 _; do
    DISPLAY=${person_display:-$DISPLAY} wine "$build/bin/zynvg_driver.exe" wait-gone 0 >/dev/null 2>&1 && break
  done
fi

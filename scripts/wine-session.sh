#!/usr/bin/env bash
# The Wine session of one build folder: a private 32-bit prefix (made once, from a cached
# template), an Xvfb display, and one persistent wineserver booted on that display.
#   wine-session.sh BUILD_DIR start|stop|ensure
#   source <(wine-session.sh BUILD_DIR env)   exports the variables a Wine process needs
set -euo pipefail

build=$(cd "$1" && pwd); action=$2
state="$build/wine"
prefix="$state/prefix"
cache="${ZYN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zyn}"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$state"

print_env() {
  local display=""
  [ -f "$state/display" ] && display=$(cat "$state/display")
  cat <<EOV
export WINEPREFIX='$prefix'
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export LANG=zh_CN.UTF-8
unset LC_ALL LANGUAGE http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY
${display:+export DISPLAY='$display'}
EOV
}

# A ready prefix is cached once per Wine version and settings; every build folder copies it
# (0.4 s), and copies it again when the settings changed.
make_prefix() {
  local ver template
  ver=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' _)
  template="$cache/wineprefix-$ver-$(sha1sum <"$here/wine-prefix-settings.py" | cut -c1-12)"
  [ -f "$prefix/system.reg" ] && [ "$(cat "$prefix/.zyn-template" 2>/dev/null)" = "$template" ] && return 0
  mkdir -p "$cache"
  (
    flock 8
    if [ ! -f "$template/system.reg" ]; then
      rm -rf "$template.tmp"
      WINEPREFIX="$template.tmp" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \
        DISPLAY= wineboot -i </dev/null >/dev/null 2>&1 8>&-
      python3 "$here/wine-prefix-settings.py" "$template.tmp"
      WINEPREFIX="$template.tmp" DISPLAY= WINEDEBUG=-all \
        wine regedit /S 'C:\settings.reg' </dev/null >/dev/null 2>&1 8>&-
      rm -f "$template.tmp/drive_c/settings.reg"
      WINEPREFIX="$template.tmp" wineserver -w 8>&-
      mv "$template.tmp" "$template"
    fi
  ) 8>"$cache/.prefix.lock"
  rm -rf "$prefix"
  cp -a "$template" "$prefix"
  echo "$template" >"$prefix/.zyn-template"
}

display_alive() {
  [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

start_display() {
  display_alive && return 0
  local n
  for n in $(seq 40 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ] && display_alive; then echo ":$n" >"$state/display"; return 0; fi
  done
  echo "wine-session: no free X display" >&2; return 1
}

server_alive() {
  [ -f "$state/session" ] || return 1
  eval "$(print_env)"
  wineserver -k0 2>/dev/null && return 0   # signal 0 only tests that the server answers
  return 1
}

start() {
  make_prefix
  start_display
  eval "$(print_env)"
  # Daemons must not inherit a test runner's pipes or our lock descriptor.
  setsid wineserver -p </dev/null >/dev/null 2>&1 9>&-
  setsid wine wineboot </dev/null >/dev/null 2>&1 9>&-
  touch "$state/session"
}

stop() {
  if [ -f "$state/session" ]; then
    eval "$(print_env)"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -f "$state/session"
  fi
  if display_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display"
}

case "$action" in
  env) print_env ;;
  start) ( flock 9; server_alive && display_alive || start ) 9>"$state/.lock" ;;
  ensure) ( flock 9; server_alive && display_alive || start ) 9>"$state/.lock" ;;
  stop) ( flock 9; stop ) 9>"$state/.lock" ;;
  *) echo "usage: $0 BUILD_DIR start|stop|ensure|env" >&2; exit 2 ;;
esac

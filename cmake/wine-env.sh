#!/usr/bin/env bash
# Runs the test build's Windows programs under wine64 in a private prefix.
#   wine-env.sh start DIR        boot the prefix once, start a persistent
#                                wineserver and a 24-bit Xvfb display
#   wine-env.sh run DIR PROG ... run one program (starts everything if needed)
#   wine-env.sh stop DIR         stop the wineserver and Xvfb
#   wine-env.sh shell DIR CMD... run a host command with the Wine environment
# DIR holds the prefix, the display number and the Xvfb pid.
set -u
action=$1; dir=$2; shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

export WINEPREFIX="$dir/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

display_alive() {
  [ -f "$dir/display" ] && [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null
}

start_display() {
  display_alive && return 0
  # Xvfb picks a free display number itself and writes it to fd 3, so two
  # build folders starting at once never take the same display.
  rm -f "$dir/display" "$dir/display.num"
  setsid Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp \
    </dev/null >/dev/null 2>&1 3>"$dir/display.num" &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 200); do
    if [ -s "$dir/display.num" ] && grep -q '^[0-9][0-9]*$' "$dir/display.num"; then
      echo ":$(cat "$dir/display.num")" >"$dir/display"
      return 0
    fi
    sleep 0.05
  done
  echo "wine-env: Xvfb did not start" >&2
  return 1
}

start_wine() {
  # A persistent server, with no pipe of ours inherited: CTest would wait on it.
  setsid "$wineserver" -p </dev/null >/dev/null 2>&1
  if [ ! -f "$dir/booted" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    # No window manager under Xvfb: unmanaged windows hide without a 2 s wait.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    # The launcher's texts are Chinese; its dialogs ask for SimSun.
    local reg="$dir/fonts.reg"
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"SimSun"="WenQuanYi Zen Hei"\r\n"NSimSun"="WenQuanYi Zen Hei"\r\n' >"$reg"
    "$wine" regedit /S "$reg" </dev/null >/dev/null 2>&1
    # "宋体" itself, written as UTF-16 so the name survives any code page.
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n' \
      | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$dir/fonts-cjk.reg"
    "$wine" regedit /S "$dir/fonts-cjk.reg" </dev/null >/dev/null 2>&1
    touch "$dir/booted"
  else
    # Start Wine's service processes now, with null stdio; started later by a
    # test they would inherit its output pipe and CTest would wait for them.
    "$wine" wineboot </dev/null >/dev/null 2>&1
  fi
}

start_all() {
  exec 9>"$dir/lock"
  flock 9
  start_display || return 1
  # Wine processes started here (the desktop among them) must see the display.
  export DISPLAY=$(cat "$dir/display")
  start_wine
  flock -u 9
}

case "$action" in
  start)
    start_all || exit 1
    echo "wine-env: prefix $WINEPREFIX, display $(cat "$dir/display")"
    ;;
  run)
    if ! display_alive || [ ! -f "$dir/booted" ]; then start_all || exit 1; fi
    export DISPLAY=$(cat "$dir/display")
    exec "$wine" "$@"
    ;;
  shell)
    if ! display_alive || [ ! -f "$dir/booted" ]; then start_all || exit 1; fi
    export DISPLAY=$(cat "$dir/display")
    export WINE="$wine" WINESERVER="$wineserver"
    exec "$@"
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    if [ -f "$dir/xvfb.pid" ]; then
      kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
      rm -f "$dir/xvfb.pid"
    fi
    ;;
  *) echo "usage: wine-env.sh start|run|stop|shell DIR ..." >&2; exit 2 ;;
esac

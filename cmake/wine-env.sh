#!/usr/bin/env bash
# Runs the test build's Windows programs under wine64 in a private prefix.
#   wine-env.sh start DIR [WARMUP [RECORDER]]
#                                boot the prefix once, start a persistent
#                                wineserver and a 24-bit Xvfb display; with
#                                WARMUP (tests/common/wine_prefix_warmup.cpp),
#                                warm the prefix and keep its desktop up; with
#                                RECORDER (tests/common/exit_status_recorder.cpp),
#                                every later run says how its program ended
#   wine-env.sh run DIR PROG ... run one program (starts everything if needed);
#                                a program that does not end with status 0, or
#                                never starts, is named on stderr with its
#                                status (e.g. c0000135 STATUS_DLL_NOT_FOUND)
#   wine-env.sh stop DIR         stop the wineserver and Xvfb
#   wine-env.sh shell DIR CMD... run a host command with the Wine environment
# DIR holds the prefix, the display number and the Xvfb pid.
# With WINE_ENV_DISPLAY set (e.g. ":0"), the programs show on that X display
# instead of a private Xvfb.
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
  if [ -n "${WINE_ENV_DISPLAY:-}" ]; then
    [ -f "$dir/display" ] && [ "$(cat "$dir/display")" = "$WINE_ENV_DISPLAY" ]
    return
  fi
  [ -f "$dir/display" ] && [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null
}

start_display() {
  display_alive && return 0
  if [ -n "${WINE_ENV_DISPLAY:-}" ]; then
    echo "$WINE_ENV_DISPLAY" >"$dir/display"
    return 0
  fi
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

# The prefix's settings; a prefix booted with an older number takes them on
# at its next start.
prefix_settings=2

configure_prefix() {
  # No window manager under Xvfb: unmanaged windows hide without a 2 s wait.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  # A program that crashes ends at once with its exception status, Wine's
  # backtrace on its stderr; the crash dialog would wait unseen on the
  # display until the test's time-out.
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # The launcher's texts are Chinese; its dialogs ask for SimSun.
  local reg="$dir/fonts.reg"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"SimSun"="WenQuanYi Zen Hei"\r\n"NSimSun"="WenQuanYi Zen Hei"\r\n' >"$reg"
  "$wine" regedit /S "$reg" </dev/null >/dev/null 2>&1
  # "宋体" itself, written as UTF-16 so the name survives any code page.
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"宋体"="WenQuanYi Zen Hei"\r\n' \
    | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$dir/fonts-cjk.reg"
  "$wine" regedit /S "$dir/fonts-cjk.reg" </dev/null >/dev/null 2>&1
}

start_wine() {
  # A persistent server, with no pipe of ours inherited: CTest would wait on it.
  setsid "$wineserver" -p </dev/null >/dev/null 2>&1
  if [ ! -f "$dir/booted" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    configure_prefix
    # The service manager started during the first boot cannot start RpcSs
    # afterwards: every later COM call that needs it (the WebBrowser control's
    # first navigation) waits seconds for it and fails. A restart of the new
    # prefix's server brings the services up as on any later start.
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    setsid "$wineserver" -p </dev/null >/dev/null 2>&1
  elif [ "$(cat "$dir/booted")" != "$prefix_settings" ]; then
    configure_prefix
  fi
  # Start Wine's service processes now, with null stdio; started later by a
  # test they would inherit its output pipe and CTest would wait for them.
  "$wine" wineboot </dev/null >/dev/null 2>&1
  echo "$prefix_settings" >"$dir/booted"
}

warmup_alive() {
  [ -f "$dir/warm" ] && [ -f "$dir/warmup.pid" ] && kill -0 "$(cat "$dir/warmup.pid")" 2>/dev/null
}

# The warm-up program makes the prefix's first use of windows, GDI and fonts
# (seconds on a new prefix) before any test runs, and then stays on the
# desktop until the prefix stops. So Wine's desktop process is started from
# here with no pipe of ours and stays up: started by a test, it would hold
# that test's output pipe, and CTest would wait for it long after the test.
start_warmup() {
  local program
  program=$(cat "$dir/warmup-program" 2>/dev/null) || return 0
  [ -n "$program" ] || return 0
  warmup_alive && return 0
  # On a new prefix, while another prefix booted beside it, the warm-up
  # program was once seen to end before the prefix was warm, which failed
  # the whole test run. A start that ends early is tried again, three times
  # in all; a prefix that never warms still fails.
  local attempt
  for attempt in 1 2 3; do
    run_warmup "$program" && return 0
    [ $? = 2 ] && return 1
    echo "wine-env: the warm-up program ended before the prefix was warm (try $attempt of 3)" >&2
  done
  return 1
}

# One start of the warm-up program: 0 once the prefix is warm, 1 when the
# program ended before, 2 when it did not finish within 300 s.
run_warmup() {
  local program=$1
  rm -f "$dir/warm"
  local ready="Z:${dir//\//\\}\\warm"
  setsid "$wine" "$program" "$ready" </dev/null >/dev/null 2>&1 9>&- &
  local pid=$!
  echo "$pid" >"$dir/warmup.pid"
  # A new prefix on a loaded machine took 12 s; allow far more.
  for _ in $(seq 3000); do
    [ -f "$dir/warm" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  echo "wine-env: the prefix did not warm up within 300 s" >&2
  return 2
}

needs_start() {
  ! display_alive || [ ! -f "$dir/booted" ] || { [ -s "$dir/warmup-program" ] && ! warmup_alive; }
}

start_all() {
  exec 9>"$dir/lock"
  flock 9
  start_display || return 1
  # Wine processes started here (the desktop among them) must see the display.
  export DISPLAY=$(cat "$dir/display")
  start_wine
  start_warmup || return 1
  flock -u 9
}

# The system's name of a Windows exit status (8 hex digits), with what it
# tells, or nothing for a program's own exit code.
status_name() {
  case $1 in
    c0000135) echo " STATUS_DLL_NOT_FOUND: a DLL it needs was not found, it never started" ;;
    c0000138) echo " STATUS_ORDINAL_NOT_FOUND: a DLL it needs lacks an ordinal, it never started" ;;
    c0000139) echo " STATUS_ENTRYPOINT_NOT_FOUND: a DLL it needs lacks a function, it never started" ;;
    c000007b) echo " STATUS_INVALID_IMAGE_FORMAT: it or a DLL it needs is no program of this machine, it never started" ;;
    c0000142) echo " STATUS_DLL_INIT_FAILED: a DLL it needs failed to start, it never started" ;;
    c0000005) echo " STATUS_ACCESS_VIOLATION" ;;
    c0000006) echo " STATUS_IN_PAGE_ERROR" ;;
    c0000008) echo " STATUS_INVALID_HANDLE" ;;
    c0000017) echo " STATUS_NO_MEMORY" ;;
    c000001d) echo " STATUS_ILLEGAL_INSTRUCTION" ;;
    c0000025) echo " STATUS_NONCONTINUABLE_EXCEPTION" ;;
    c000008c) echo " STATUS_ARRAY_BOUNDS_EXCEEDED" ;;
    c0000094) echo " STATUS_INTEGER_DIVIDE_BY_ZERO" ;;
    c0000096) echo " STATUS_PRIVILEGED_INSTRUCTION" ;;
    c00000fd) echo " STATUS_STACK_OVERFLOW" ;;
    c000013a) echo " STATUS_CONTROL_C_EXIT" ;;
    c0000374) echo " STATUS_HEAP_CORRUPTION" ;;
    c0000409) echo " STATUS_STACK_BUFFER_OVERRUN: a fail-fast end" ;;
    c0000417) echo " STATUS_INVALID_CRUNTIME_PARAMETER" ;;
    c0000420) echo " STATUS_ASSERTION_FAILURE" ;;
    80000003) echo " STATUS_BREAKPOINT" ;;
    [cC]*) echo " (an NTSTATUS error)" ;;
    *) echo " (exit code $((16#$1)): the program's own, or the one a TerminateProcess gave it)" ;;
  esac
}

# Runs the program through the exit status recorder when the build has one,
# and says on stderr how it ended unless it ended with 0. Exits with the
# program's status: its low 8 bits as wine64 gives them, 1 where those are 0.
# A program whose own Unix process alone is killed by a signal ends, for
# Windows and so for the recorder, with status 0; a test program's end mark
# tells that from its own exit.
run_program() {
  local recorder name=${1##*[/\\]}
  recorder=$(cat "$dir/recorder-program" 2>/dev/null)
  [ -n "$recorder" ] && [ -f "$recorder" ] || exec "$wine" "$@"
  local program=$1 record=$dir/status.$$ mark=$dir/mark.$$
  shift
  # Test programs mark their own normal end there (tests/common/end_mark.cpp).
  rm -f "$mark"
  export WINE_ENV_END_MARK="Z:${mark//\//\\}"
  # The recorder starts the program with CreateProcess, which takes Windows
  # paths only.
  [[ $program == /* ]] && program="Z:${program//\//\\}"
  rm -f "$record"
  # Run in the background so that a TERM or INT sent to this script reaches
  # the recorder (which ends the program with it) instead of leaving it
  # running; stdin is handed on explicitly, as a background job gets none.
  "$wine" "$recorder" "Z:${record//\//\\}" "$program" "$@" <&0 &
  local pid=$! wine_status
  trap 'kill -TERM $pid 2>/dev/null' TERM INT HUP
  while :; do
    wait $pid
    wine_status=$?
    kill -0 $pid 2>/dev/null || break
  done
  trap - TERM INT HUP
  local line
  line=$(cat "$record" 2>/dev/null)
  rm -f "$record"
  local marked
  marked=$(cat "$mark" 2>/dev/null)
  rm -f "$mark"
  case $line in
    "exit 00000000")
      if [ "$marked" = started ]; then
        echo "wine-env: $name ended with exit status 0 but not by its own exit: its process was killed under Wine (a signal?); its output stops there" >&2
        exit 1
      fi
      exit 0 ;;
    "exit "*)
      local code=${line#exit }
      echo "wine-env: $name ended with exit status $code$(status_name "$code")" >&2
      local low=$((16#$code & 255))
      exit $((low == 0 ? 1 : low)) ;;
    "not-started "*)
      echo "wine-env: $name never started: system error ${line#not-started }" >&2
      exit 1 ;;
  esac
  if [ "$wine_status" -gt 128 ]; then
    echo "wine-env: $name was ended from outside by signal $(kill -l "$wine_status" 2>/dev/null || echo $((wine_status - 128)))" >&2
  else
    echo "wine-env: $name never started: Wine ended with status $wine_status before the program did" >&2
  fi
  exit $((wine_status == 0 ? 1 : wine_status))
}

case "$action" in
  start)
    if [ $# -ge 1 ]; then echo "$1" >"$dir/warmup-program"; fi
    if [ $# -ge 2 ]; then echo "$2" >"$dir/recorder-program"; fi
    start_all || exit 1
    echo "wine-env: prefix $WINEPREFIX, display $(cat "$dir/display")"
    ;;
  run)
    if needs_start && ! start_all; then
      echo "wine-env: ${1##*[/\\]} was not started: the prefix did not start" >&2
      exit 1
    fi
    export DISPLAY=$(cat "$dir/display")
    run_program "$@"
    ;;
  shell)
    if needs_start; then start_all || exit 1; fi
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
    rm -f "$dir/warm" "$dir/warmup.pid" "$dir"/status.* "$dir"/mark.*
    ;;
  *) echo "usage: wine-env.sh start|run|stop|shell DIR ..." >&2; exit 2 ;;
esac

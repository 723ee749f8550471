# Host-side plumbing for the scripts that run a test or benchmark program
# under Wine beside servers on loopback. Source it from a bash script:
#   source "$root/tests/common/host/servers.sh"
#
#   make_work_dir NAME       sets `work` to a new folder /tmp/NAME.XXXXXX,
#                            removed on exit
#   remove_on_exit PATH      removes the file or folder PATH on exit
#   use_test_build [FOLDER]  sets `build` to the x86_64 build folder FOLDER
#                            (default build/x86_64) and `wine_dir` to its Wine
#                            folder, whose wineserver and Xvfb stop on exit
#                            (for the scripts run by hand)
#   require_built TARGETS FILE...
#                            ends the script, naming the build to run, when a
#                            FILE (a path under the build's bin folder) is
#                            missing; TARGETS are the build targets that make
#                            them, separated by blanks
#   make_output_dir NAME     sets `output` to the emptied folder
#                            benchmark-output/NAME of the build, kept after
#                            the run (a program's console output, for example)
#   run_in_wine PROGRAM [ARGS...]
#                            runs a Windows program in `wine_dir`
#   windows_path PATH        prints PATH as the Windows path Z:\...
#   free_ports N             prints N distinct free loopback ports
#   wait_port PORT [PID]     waits until something listens on PORT (30 s);
#                            fails at once when the process PID has ended
#   hold_port PORT           keeps PORT for this script: waits while another
#                            script on this machine holds it, and fails when
#                            a program that is not ours listens there
#   start_nginx ...          nginx serving folders on loopback ports (held)
#   start_tinyproxy PORT     tinyproxy on loopback, for clients on loopback
#   start_loopback_http_server ROOT LOG [--creep STEP]
#                            the small Python file server (or, with --creep,
#                            one that creeps forward STEP bytes a request);
#                            sets `loopback_http_port`
# Every server runs as a background job of the script and is stopped when the
# script exits, whatever the reason.

host_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host_root=$(cd "$host_lib_dir/../../.." && pwd)
host_server_pids=()
host_remove_on_exit=()
host_stop_wine=

host_cleanup() {
  local i pid path
  for ((i = ${#host_server_pids[@]} - 1; i >= 0; i--)); do
    pid=${host_server_pids[$i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for path in "${host_remove_on_exit[@]}"; do rm -rf "$path"; done
  if [ -n "$host_stop_wine" ]; then "$host_root/cmake/wine-env.sh" stop "$wine_dir" >/dev/null 2>&1 || true; fi
}
trap host_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

make_work_dir() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  remove_on_exit "$work"
}

remove_on_exit() { host_remove_on_exit+=("$1"); }

use_test_build() {
  local folder=${1:-$host_root/build/x86_64}
  if [ ! -d "$folder" ]; then
    echo "$(basename "$0"): no test build in $folder: build it first with" >&2
    echo "  bash scripts/build.sh x86_64" >&2
    exit 1
  fi
  build=$(cd "$folder" && pwd)
  wine_dir=$build/wine
  host_stop_wine=1
}

# A program that was not built would only end with Wine's bare status
# c0000135; say instead which build makes it (scripts/demo.sh, for one, builds
# only the demo's programs).
require_built() {
  local targets=$1 file missing=()
  shift
  for file in "$@"; do [ -e "$build/bin/$file" ] || missing+=("$file"); done
  [ ${#missing[@]} = 0 ] && return 0
  local folder=
  [ "$build" = "$host_root/build/x86_64" ] || folder="BREVANIX_BUILD_DIR=$build "
  {
    echo "$(basename "$0"): not built in $build/bin: ${missing[*]}"
    echo "build them first with"
    echo "  ${folder}BREVANIX_BUILD_TARGETS=\"$targets\" bash scripts/build.sh x86_64"
    echo "or the whole test build with"
    echo "  ${folder}bash scripts/build.sh x86_64"
  } >&2
  exit 1
}

make_output_dir() {
  output=$build/benchmark-output/$1
  rm -rf "$output"
  mkdir -p "$output"
}

run_in_wine() { "$host_root/cmake/wine-env.sh" run "$wine_dir" "$@"; }

windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

# The sockets are all held until the last is bound, so the ports differ.
free_ports() {
  python3 - "$1" <<'PY'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
}

# A loaded machine may take seconds to start a server; one that ended (a port
# taken meanwhile, a bad configuration) is reported at once.
wait_port() {
  for _ in $(seq 600); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    if [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null; then
      echo "the server for loopback port $1 ended before it listened" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "nothing listens on loopback port $1" >&2
  return 1
}

# The launcher's test and demo builds name fixed update hosts, so two test
# runs or a test and the demo on one machine would serve each other's
# releases. A lock per port makes them take turns. A small holder process
# keeps the lock, so no server or Wine process started later inherits it;
# it ends with this script, or on its own once the script is gone.
hold_port() {
  local dir=/tmp/brevanix-loopback-ports parent=$$
  mkdir -p "$dir" && chmod 1777 "$dir" 2>/dev/null || true
  local held=$work/port-$1.held
  rm -f "$held"
  (
    exec 9>>"$dir/$1.lock"
    flock -w 1200 9 || exit 1
    : >"$held"
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
  ) </dev/null >/dev/null 2>&1 &
  local holder=$!
  host_server_pids+=("$holder")
  while [ ! -e "$held" ]; do
    if ! kill -0 "$holder" 2>/dev/null; then
      echo "loopback port $1 stayed held by another run for 20 minutes" >&2
      return 1
    fi
    sleep 0.1
  done
  if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
    echo "loopback port $1 is in use by a program outside the tests" >&2
    return 1
  fi
}

host_start_server() {
  "$@" </dev/null >/dev/null 2>&1 &
  host_server_pids+=($!)
}

# start_nginx [--workers N] [--access-log FILE FORMAT] [--location TEXT]...
#             PORT ROOT [PORT ROOT]...
# One server per PORT ROOT pair, each with every --location block given
# (e.g. '/slow/ { limit_rate 16k; }'). FORMAT is an nginx log_format line,
# e.g. '$status $request_uri'. Files are served as application/octet-stream.
# Its own files go to $work/nginx; it returns once every port listens.
start_nginx() {
  local workers=1 access_log=off log_format= locations=() ports=() temp location port
  while [ $# -gt 0 ]; do
    case $1 in
      --workers) workers=$2; shift 2 ;;
      --access-log) access_log=$2; log_format=$3; shift 3 ;;
      --location) locations+=("$2"); shift 2 ;;
      *) break ;;
    esac
  done
  local dir=$work/nginx
  mkdir -p "$dir"
  local pairs=("$@") i
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do hold_port "${pairs[i]}" || return 1; done
  # The workers run as another user when started by root: they must read
  # the roots.
  chmod 755 "$work"
  {
    echo "worker_processes $workers;"
    echo "pid $dir/nginx.pid;"
    echo "error_log $dir/error.log;"
    echo "events { worker_connections 256; }"
    echo "http {"
    if [ "$access_log" = off ]; then
      echo "  access_log off;"
    else
      : >"$access_log"
      echo "  log_format brief '$log_format';"
      echo "  access_log $access_log brief;"
    fi
    for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $dir/$temp;"; done
    echo "  types { }"
    echo "  default_type application/octet-stream;"
    echo "  sendfile on;"
    while [ $# -gt 0 ]; do
      mkdir -p "$2"
      chmod -R a+rX "$2"
      ports+=("$1")
      echo "  server {"
      echo "    listen 127.0.0.1:$1;"
      echo "    root $2;"
      for location in "${locations[@]}"; do echo "    location $location"; done
      echo "  }"
      shift 2
    done
    echo "}"
  } >"$dir/nginx.conf"
  host_start_server nginx -p "$dir" -c "$dir/nginx.conf" -g 'daemon off;'
  for port in "${ports[@]}"; do
    wait_port "$port" "${host_server_pids[-1]}" || { cat "$dir/error.log" >&2 2>/dev/null; return 1; }
  done
}

# Logs errors only, to $work/tinyproxy/tinyproxy.log.
start_tinyproxy() {
  local dir=$work/tinyproxy
  mkdir -p "$dir"
  cat >"$dir/tinyproxy.conf" <<CONF
Port $1
Listen 127.0.0.1
Timeout 60
MaxClients 50
Allow 127.0.0.1
LogLevel Error
LogFile "$dir/tinyproxy.log"
DisableViaHeader Yes
CONF
  host_start_server tinyproxy -d -c "$dir/tinyproxy.conf"
  wait_port "$1" "${host_server_pids[-1]}"
}

# Serves ROOT with byte ranges on an ephemeral port and appends each request
# line to LOG (see loopback_http_server.py, also for --creep STEP).
start_loopback_http_server() {
  local port_file
  port_file=$(mktemp "$work/loopback_http_server.XXXXXX")
  mkdir -p "$1"
  : >"$2"
  host_start_server python3 "$host_lib_dir/loopback_http_server.py" "$1" "$port_file" "$2" "${@:3}"
  for _ in $(seq 600); do [ -s "$port_file" ] && break; sleep 0.05; done
  [ -s "$port_file" ] || { echo "loopback HTTP server did not start" >&2; return 1; }
  loopback_http_port=$(cat "$port_file")
}

#!/usr/bin/env bash
# Runs an update engine program under Wine against four nginx hosts on
# loopback: run_with_update_servers.sh WINE_DIR PROGRAM [ARGS...].
# The servers' trees are generated first (make_update_server.py; with
# UPDATE_BENCH_FILES and UPDATE_BENCH_MIB set, also the benchmark's tree).
# The program finds in its environment:
#   UPDATE_E2E_PORTS    ports of hosts A,B,C,D, then one port nobody listens on
#   UPDATE_E2E_RELEASE  the published files, one folder per scenario (Windows path)
#   UPDATE_E2E_LOG      nginx's access log: "port uri status range" per line
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_dir=$1; shift
work=$(mktemp -d /tmp/update-engine.XXXXXX)
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

python3 "$here/make_update_server.py" "$work/tree" ${UPDATE_BENCH_FILES:-} ${UPDATE_BENCH_MIB:-}

# Five free ephemeral ports: four hosts and one that refuses connections.
read -r -a ports <<<"$(python3 - <<'PY'
import socket
held = []
for _ in range(5):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
)"

# nginx's workers may run as another user: they must read the trees.
chmod 755 "$work"
chmod -R a+rX "$work/tree"
mkdir -p "$work/nginx"
: >"$work/access.log"
{
  echo "worker_processes 2;"
  echo "pid $work/nginx/nginx.pid;"
  echo "error_log $work/nginx/error.log;"
  echo "events { worker_connections 256; }"
  echo "http {"
  echo "  log_format brief '\$server_port \$uri \$status \$http_range';"
  echo "  access_log $work/access.log brief;"
  for dir in client_body proxy fastcgi uwsgi scgi; do echo "  ${dir}_temp_path $work/nginx/$dir;"; done
  echo "  default_type application/octet-stream;"
  echo "  sendfile on;"
  i=0
  for host in A B C D; do
    echo "  server { listen 127.0.0.1:${ports[$i]}; root $work/tree/www/$host; }"
    i=$((i + 1))
  done
  echo "}"
} >"$work/nginx/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' </dev/null >/dev/null 2>&1 &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:${ports[3]}/" && break
  sleep 0.05
done

export UPDATE_E2E_PORTS="${ports[0]},${ports[1]},${ports[2]},${ports[3]},${ports[4]}"
export UPDATE_E2E_RELEASE="$(windows_path "$work/tree/release")\\"
export UPDATE_E2E_LOG="$(windows_path "$work/access.log")"
"$root/cmake/wine-env.sh" run "$wine_dir" "$@"

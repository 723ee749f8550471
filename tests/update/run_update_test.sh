#!/usr/bin/env bash
# Runs an update test program under Wine beside what it needs on the host:
# run_update_test.sh WINE_DIR PROGRAM [ARGS...].
# - packages made with 7zz, in the folder UPDATE_TEST_PACKAGES (Windows path);
# - a loopback HTTP server on an ephemeral port (UPDATE_TEST_HTTP_PORT) that
#   serves the folder UPDATE_TEST_WWW, which the program fills, and logs each
#   request line to UPDATE_TEST_HTTP_LOG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_dir=$1; shift
work=$(mktemp -d /tmp/update-test.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

bash "$here/make_packages.sh" "$work/packages"
mkdir -p "$work/www"
: >"$work/requests.log"
python3 "$here/loopback_http_server.py" "$work/www" "$work/port" "$work/requests.log" </dev/null >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "loopback HTTP server did not start" >&2; exit 1; }

export UPDATE_TEST_PACKAGES="$(windows_path "$work/packages")\\"
export UPDATE_TEST_WWW="$(windows_path "$work/www")\\"
export UPDATE_TEST_HTTP_LOG="$(windows_path "$work/requests.log")"
export UPDATE_TEST_HTTP_PORT=$(cat "$work/port")
"$root/cmake/wine-env.sh" run "$wine_dir" "$@"

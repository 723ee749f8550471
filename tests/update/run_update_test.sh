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
source "$root/tests/common/host/servers.sh"
wine_dir=$1; shift
make_work_dir update-test

bash "$here/make_packages.sh" "$work/packages"
start_loopback_http_server "$work/www" "$work/requests.log"

export UPDATE_TEST_PACKAGES="$(windows_path "$work/packages")\\"
export UPDATE_TEST_WWW="$(windows_path "$work/www")\\"
export UPDATE_TEST_HTTP_LOG="$(windows_path "$work/requests.log")"
export UPDATE_TEST_HTTP_PORT=$loopback_http_port
run_in_wine "$@"

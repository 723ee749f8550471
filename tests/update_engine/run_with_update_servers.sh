#!/usr/bin/env bash
# Runs an update engine program under Wine against four nginx hosts on
# loopback: run_with_update_servers.sh WINE_DIR PROGRAM [ARGS...].
# The servers' trees are generated first (make_update_server.py; with
# UPDATE_BENCH_FILES and UPDATE_BENCH_MIB set, also the benchmark's tree).
# The program finds in its environment:
#   UPDATE_E2E_PORTS    ports of hosts A,B,C,D, then one port nobody listens on
#   UPDATE_E2E_RELEASE  the published files, one folder per scenario (Windows path)
#   UPDATE_E2E_LOG      nginx's access log: "port status range uri" per line
#                       (the uri last: decoded, it may hold blanks)
# The program runs as on players' machines, with ANSI code page 936.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/common/host/servers.sh"
wine_dir=$1; shift
make_work_dir update-engine

python3 "$here/make_update_server.py" "$work/tree" ${UPDATE_BENCH_FILES:-} ${UPDATE_BENCH_MIB:-}

# Four hosts and one port that refuses connections. The "trickle" tree is
# served far below the downloads' low-speed limit (32 bytes a second): its
# game packages as "trickle", the resource list's package as "tricklelist",
# everything as "trickleall"; as "trickleok" it comes slowly (2 KiB a second)
# but above the limit the tests set.
read -r -a ports <<<"$(free_ports 5)"
trickle() { echo "~ ^/$1/${2:-} { rewrite ^/$1/(.*)\$ /trickle/\$1 break; ${3:+limit_rate $3;} }"; }
start_nginx --workers 2 --access-log "$work/access.log" '$server_port $status $http_range $uri' \
  --location '~ \.slow$ { limit_rate 32k; }' \
  --location '~ ^/trickle/vokl_mini/exefile/v2/data/ { limit_rate 32; }' \
  --location "$(trickle tricklelist '.*UpgradeResList' 32)" --location "$(trickle tricklelist)" \
  --location "$(trickle trickleall '' 32)" --location "$(trickle trickleok '' 2k)" \
  "${ports[0]}" "$work/tree/www/A" "${ports[1]}" "$work/tree/www/B" \
  "${ports[2]}" "$work/tree/www/C" "${ports[3]}" "$work/tree/www/D"

export UPDATE_E2E_PORTS="${ports[0]},${ports[1]},${ports[2]},${ports[3]},${ports[4]}"
export UPDATE_E2E_RELEASE="$(windows_path "$work/tree/release")\\"
export UPDATE_E2E_LOG="$(windows_path "$work/access.log")"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
run_in_wine "$@"

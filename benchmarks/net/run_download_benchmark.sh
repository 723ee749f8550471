#!/usr/bin/env bash
# Downloads a 32 MiB file from nginx on loopback with the download client
# (alone, then ten at once) and with curl, and prints rates and CPU time per
# MiB side by side: run_download_benchmark.sh [x86_64 build folder].
# Takes about three minutes: the client is rate-bounded by design.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
source "$root/tests/net/peers/peers.sh"
use_test_build "${1:-}"
require_built net_download_benchmark net_download_benchmark.exe
make_work_dir net-bench

mkdir -p "$work/www/files"
head -c $((32 * 1024 * 1024)) /dev/urandom >"$work/www/files/big.bin"
start_peers nginx-only

ours=$(run_in_wine "$build/bin/net_download_benchmark.exe" | tr -d '\r')
echo "$ours"

# curl: same file, same run, no rate bound; CPU time of the curl process.
TIMEFORMAT='%U %S'
cpu=$( { time curl -s -o /dev/null "http://127.0.0.1:$NET_PEER_NGINX_PORT/files/big.bin" ; } 2>&1 )
awk -v cpu="$cpu" -v ours="$ours" 'BEGIN {
    split(cpu, t, " "); curl = (t[1] + t[2]) * 1000 / 32
    n = split(ours, lines, "\n")
    printf "curl         1 x 32 MiB: cpu %.2f ms/MiB\n", curl
    for (i = 1; i <= n; i++) {
        if (match(lines[i], /cpu [0-9.]+ ms/)) {
            v = substr(lines[i], RSTART + 4, RLENGTH - 7)
            name = substr(lines[i], 1, 12)
            printf "%s cpu per MiB / curl: %.2f (goal at most 3)\n", name, (curl > 0 ? v / curl : 0)
        }
    }
}'

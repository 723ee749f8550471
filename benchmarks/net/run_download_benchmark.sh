#!/usr/bin/env bash
# Downloads a 32 MiB file from nginx on loopback with the download client
# (alone, then ten at once) and prints its rate against the per-read rate
# limit and its CPU time per MiB against the floor: a bare loop of the
# client's read shape (4096-byte receives, each followed by a 10 ms wait on
# an event) on the same file and server, run at the same time so both see
# the same load. Under Wine that read shape sets most of the CPU cost. curl's
# CPU time on the same file is printed for information only: a native Linux
# program is no peer of a Windows program under Wine.
#   run_download_benchmark.sh [x86_64 build folder]
# Takes about three minutes: the client and the floor are rate-bounded by
# design.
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
# Started once here, so the two programs below do not both start the prefix.
"$root/cmake/wine-env.sh" start "$wine_dir" >/dev/null

figures=
for downloads in 1 10; do
  run_in_wine "$build/bin/net_download_benchmark.exe" floor "$downloads" >"$work/floor.txt" &
  floor_pid=$!
  client=$(run_in_wine "$build/bin/net_download_benchmark.exe" client "$downloads" | tr -d '\r')
  wait "$floor_pid"
  floor=$(tr -d '\r' <"$work/floor.txt")
  printf '%s\n%s\n' "$client" "$floor"
  figures+="$client"$'\n'"$floor"$'\n'
done

# curl: same file, same run, no rate bound; CPU time of the curl process.
TIMEFORMAT='%U %S'
cpu=$( { time curl -s -o /dev/null "http://127.0.0.1:$NET_PEER_NGINX_PORT/files/big.bin" ; } 2>&1 )
awk -v cpu="$cpu" -v figures="$figures" 'BEGIN {
    split(cpu, t, " ")
    printf "curl   alone         1 x 32 MiB: cpu %.2f ms/MiB (a native Linux program: information, no goal)\n",
           (t[1] + t[2]) * 1000 / 32
    n = split(figures, lines, "\n")
    for (i = 1; i <= n; i++) {
        if (!match(lines[i], /cpu [0-9.]+ ms/)) continue
        v = substr(lines[i], RSTART + 4, RLENGTH - 7)
        who = substr(lines[i], 1, 6); sub(/ +$/, "", who)
        row = substr(lines[i], 8, 12)
        cost[who, row] = v + 0
        if (!(row in seen)) { seen[row] = 1; rows[++count] = row }
    }
    for (r = 1; r <= count; r++) {
        row = rows[r]
        floor = cost["floor", row]; client = cost["client", row]
        printf "%s cpu per MiB / floor: %s (goal at most 1.2)\n", row,
               (floor > 0 && client > 0 ? sprintf("%.2f", client / floor) : "none, a download failed")
    }
}'

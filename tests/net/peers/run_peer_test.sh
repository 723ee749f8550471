#!/usr/bin/env bash
# Runs the peer test program under Wine against nginx and tinyproxy on
# loopback, and always stops both:
#   run_peer_test.sh WINE_ENV WINE_DIR TEST_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../common/host/servers.sh"
source "$here/peers.sh"
wine_env=$1 wine_dir=$2 exe=$3
make_work_dir net-peers

mkdir -p "$work/www/files" "$work/www/slow"
head -c 300000 /dev/urandom >"$work/www/files/peer.bin"
head -c 65536 /dev/urandom >"$work/www/slow/peer.bin"
start_peers
"$wine_env" run "$wine_dir" "$exe"

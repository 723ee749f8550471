#!/usr/bin/env bash
# Runs the peer test program under Wine against nginx and tinyproxy on
# loopback, and always stops both:
#   run_peer_test.sh WINE_ENV WINE_DIR TEST_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_env=$1 wine_dir=$2 exe=$3
dir=$(mktemp -d /tmp/net-peers.XXXXXX)
trap 'bash "$here/stop_peers.sh" "$dir"; rm -rf "$dir"' EXIT

bash "$here/start_peers.sh" "$dir"
mkdir -p "$dir/www/files" "$dir/www/slow"
head -c 300000 /dev/urandom >"$dir/www/files/peer.bin"
head -c 65536 /dev/urandom >"$dir/www/slow/peer.bin"
source "$dir/env"
"$wine_env" run "$wine_dir" "$exe"

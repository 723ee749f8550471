#!/usr/bin/env bash
# Prints the driver cipher's figures and OpenSSL's for the same operations,
# measured in the same run: run_cipher_benchmark.sh [x86_64 build folder].
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
use_test_build "${1:-}"
require_built driver_cipher_benchmark driver_cipher_benchmark.exe

ours=$(run_in_wine "$build/bin/driver_cipher_benchmark.exe" | tr -d '\r')
echo "$ours"

# OpenSSL: bf-cbc on 1024- and 8192-byte blocks (k bytes/s), RSA-1024 verify/s.
bf=$(openssl speed -seconds 1 -bytes 1024 -provider legacy -provider default bf-cbc 2>/dev/null |
     awk '/^bf-cbc|^blowfish/ {print $2}' | tr -d k)
bf8k=$(openssl speed -seconds 1 -bytes 8192 -provider legacy -provider default bf-cbc 2>/dev/null |
       awk '/^bf-cbc|^blowfish/ {print $2}' | tr -d k)
rsa=$(openssl speed -seconds 1 rsa1024 2>/dev/null | awk '/^rsa 1024/ {print $NF}')

awk -v bf="$bf" -v bf8k="$bf8k" -v rsa="$rsa" -v ours="$ours" 'BEGIN {
    n = split(ours, lines, "\n")
    for (i = 1; i <= n; i++) {
        split(lines[i], f, ":")
        gsub(/[^0-9.]/, "", f[2])
        if (lines[i] ~ /1028 bytes/) small = f[2]
        if (lines[i] ~ /8196 bytes/) large = f[2]
        if (lines[i] ~ /rsa1024/) ops = f[2]
    }
    bfm = bf * 1000 / 1048576; bf8m = bf8k * 1000 / 1048576
    printf "openssl bf-cbc 1024 bytes:          %8.1f MiB/s  (tervix/openssl %.2f, goal 0.70)\n", bfm, small / bfm
    printf "openssl bf-cbc 8192 bytes:          %8.1f MiB/s  (tervix/openssl %.2f, goal 0.70)\n", bf8m, large / bf8m
    printf "openssl rsa1024 verify:             %8.0f /s     (tervix/openssl %.2f, goal 0.25)\n", rsa, ops / rsa
}'

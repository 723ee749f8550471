#!/usr/bin/env bash
# Prints the launcher's MD5 and SHA-1 file throughput beside OpenSSL's on the
# same 256 MiB file, measured in the same run:
# run_digest_benchmark.sh [x86_64 build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
use_test_build "${1:-}"
require_built digest_benchmark digest_benchmark.exe
file=$build/digest_benchmark.bin
remove_on_exit "$file"

head -c $((256 * 1048576)) /dev/urandom >"$file"

# OpenSSL's best of three runs, in MiB/s.
openssl_rate() {
  local best=
  for _ in 1 2 3; do
    local from to
    from=$(date +%s.%N)
    openssl "$1" "$file" >/dev/null
    to=$(date +%s.%N)
    best=$(awk -v b="$best" -v t="$(awk -v f="$from" -v t="$to" 'BEGIN {print t - f}')" \
           'BEGIN {print (b == "" || t < b) ? t : b}')
  done
  awk -v s="$best" 'BEGIN {printf "%.1f", 256 / s}'
}
openssl_md5=$(openssl_rate md5)
openssl_sha1=$(openssl_rate sha1)

ours=$(run_in_wine "$build/bin/digest_benchmark.exe" "$(windows_path "$file")" |
       tr -d '\r')
echo "$ours"

expected_md5=$(openssl md5 -r "$file" | cut -d' ' -f1)
expected_sha1=$(openssl sha1 -r "$file" | cut -d' ' -f1 | tr a-f A-F)
echo "$ours" | grep -q "$expected_md5" || echo "MD5 DIFFERS FROM OPENSSL'S"
echo "$ours" | grep -q "$expected_sha1" || echo "SHA-1 DIFFERS FROM OPENSSL'S"

awk -v om="$openssl_md5" -v os="$openssl_sha1" -v ours="$ours" 'BEGIN {
    n = split(ours, lines, "\n")
    for (i = 1; i <= n; i++) {
        split(lines[i], f, " ")
        if (lines[i] ~ /^md5 file/) md5 = f[3]
        if (lines[i] ~ /^sha1 file/) sha1 = f[3]
    }
    printf "openssl md5:  %8.1f MiB/s  (launcher/openssl %.2f, goal 0.85)\n", om, md5 / om
    printf "openssl sha1: %8.1f MiB/s  (launcher/openssl %.2f, goal 0.50)\n", os, sha1 / os
}'
echo "in memory, for comparison:"
openssl speed -seconds 1 -bytes 16384 md5 sha1 2>/dev/null | awk '/^(md5|sha1) / {
    printf "openssl %-5s %8.1f MiB/s\n", $1, $2 * 1000 / 1048576 }'

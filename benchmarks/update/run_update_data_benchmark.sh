#!/usr/bin/env bash
# Prints the archive tool's extraction throughput on a 64 MiB package beside
# `7zz e -mmt1` on the same package in the same run, and the time of the
# digest-list comparison over 5000 files of 64 KiB:
# run_update_data_benchmark.sh [x86_64 build folder].
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
use_test_build "${1:-}"
require_built update_data_benchmark update_data_benchmark.exe
make_work_dir update-bench
export LC_ALL=C.UTF-8

# 64 MiB of mixed content: text-like runs and incompressible stretches.
python3 - "$work/payload.dat" <<'PY'
import os, random, sys
random.seed(64)
words = [bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 10))) for _ in range(4000)]
target = 64 * 1024 * 1024
with open(sys.argv[1], "wb") as f:
    written = 0
    while written < target:
        if random.random() < 0.25:
            chunk = os.urandom(16384)
        else:
            chunk = b" ".join(random.choices(words, k=3000))
        chunk = chunk[: target - written]
        f.write(chunk)
        written += len(chunk)
PY
(cd "$work" && 7zz a -bd -bso0 -bsp0 package.7z payload.dat)
echo "package: $(stat -c %s "$work/package.7z") bytes for 64 MiB"

best=
for _ in 1 2 3; do
  rm -rf "$work/7zz-out"
  start=$(date +%s.%N)
  7zz e -mmt1 -bd -bso0 -bsp0 -y -o"$work/7zz-out" "$work/package.7z" payload.dat
  end=$(date +%s.%N)
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
done
sevenzip=$(awk -v t="$best" 'BEGIN { print 64 / t }')
awk -v t="$best" -v r="$sevenzip" 'BEGIN { printf "7zz e -mmt1 extract: 64.0 MiB in %.3f s (best of 3): %.1f MiB/s\n", t, r }'

win_work=$(windows_path "$work")
ours=$(run_in_wine "$build/bin/update_data_benchmark.exe" extract \
       "$win_work\\package.7z" payload.dat "$win_work\\ours-out" 3 | tr -d '\r')
echo "$ours"
cmp "$work/7zz-out/payload.dat" "$work/ours-out/payload.dat" && echo "outputs are equal"
rate=$(echo "$ours" | sed -n 's/.*: \([0-9.]*\) MiB\/s$/\1/p')
awk -v a="$rate" -v b="$sevenzip" 'BEGIN { printf "ArchiveToolMain / 7zz: %.2f (goal 0.80)\n", a / b }'

run_in_wine "$build/bin/update_data_benchmark.exe" compare 5000 65536 | tr -d '\r'

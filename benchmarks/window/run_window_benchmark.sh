#!/usr/bin/env bash
# The launcher window's figures under Wine with a warm prefix:
# run_window_benchmark.sh [x86_64 build folder]
#   - start to first paint of Brevanix.exe "-c update" beside a bare window
#     program (goal: at most 2x);
#   - the main window's answer to WM_NULL every 10 ms during a whole update of
#     500 files, 200 MiB (goal: the worst under 100 ms);
#   - GDI and USER objects after 100 zone-list reloads and 10 minutes of
#     probes (goal: no growth; WINDOW_BENCH_PROBE_SECONDS shortens the wait).
# WINDOW_BENCH_PAINT_RUNS sets the starts of each program (default 5);
# WINDOW_BENCH_PAINT_ONLY=1 measures the first paint alone (a minute).
# Takes about 13 minutes; the servers run on the test build's update hosts.
# The launchers' console output (their log lines) goes to a file of the
# build's benchmark-output folder, named at the start.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
source "$root/tests/window/launcher_servers.sh"
use_test_build "${1:-}"
require_built "window_benchmark bare_window_program" window_benchmark.exe bare_window_program.exe \
  Brevanix.exe Brevanix.dll System/Pelmora.exe
make_work_dir window-bench
make_output_dir window
console=$output/launcher-console.log
echo "the launchers' console output: $console"
hosts=$(sed -n 's/^#define BREVANIX_UPDATE_HOST_\([A-D]\) L"\(.*\)"$/\2/p' \
        "$build/launcher/update/generated/server_hosts.h" | paste -sd,)

paint_only=${WINDOW_BENCH_PAINT_ONLY:-0}
# The first paint needs the zone list alone: a small release then.
if [ "$paint_only" = 1 ]; then files=1 mib=1; else files=500 mib=200; fi
python3 "$root/tests/update_engine/make_update_server.py" "$work/tree" \
  "${UPDATE_BENCH_FILES:-$files}" "${UPDATE_BENCH_MIB:-$mib}" >/dev/null
start_launcher_servers "$hosts" "$work/tree" bench
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

make_launcher_installation "$work/paint"
# Warm the prefix: one start before the measured ones.
run_in_wine "$build/bin/window_benchmark.exe" paint 1 "$(windows_path "$work/paint")\\" \
  "$(windows_path "$build/bin/bare_window_program.exe")" "$(windows_path "$console")" >/dev/null
run_in_wine "$build/bin/window_benchmark.exe" paint "${WINDOW_BENCH_PAINT_RUNS:-5}" \
  "$(windows_path "$work/paint")\\" "$(windows_path "$build/bin/bare_window_program.exe")" \
  "$(windows_path "$console")" | tr -d '\r'
[ "$paint_only" = 1 ] && exit 0

make_launcher_installation "$work/update"
run_in_wine "$build/bin/window_benchmark.exe" latency "$(windows_path "$work/update")\\" \
  "$(windows_path "$console")" | tr -d '\r'
echo "installed: $(find "$work/update/bench" -type f | wc -l) files, $(du -sm "$work/update/bench" | cut -f1) MiB"

run_in_wine "$build/bin/window_benchmark.exe" objects 20 100 "${WINDOW_BENCH_PROBE_SECONDS:-600}" | tr -d '\r'
echo "(Wine answers GetGuiResources with 0: the object counts mean something on Windows only)"

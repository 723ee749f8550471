#!/usr/bin/env bash
# Updates an empty installation of 500 files of mixed sizes (200 MiB in all)
# from nginx on loopback with the whole update run, and prints the wall time
# beside the bound of ten rate-limited workers and the peak memory:
# run_update_engine_benchmark.sh [x86_64 build folder]. Takes about a minute.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
use_test_build "${1:-}"
require_built update_engine_benchmark update_engine_benchmark.exe
UPDATE_BENCH_FILES=${UPDATE_BENCH_FILES:-500} UPDATE_BENCH_MIB=${UPDATE_BENCH_MIB:-200} \
  bash "$root/tests/update_engine/run_with_update_servers.sh" "$wine_dir" "$build/bin/update_engine_benchmark.exe"

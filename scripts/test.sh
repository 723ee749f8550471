#!/usr/bin/env bash
# The one command that runs every test: installs what is missing, builds the
# shipped i686 deliverables (warnings are errors) and the x86_64 test build,
# and runs every test under wine64. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh i686
bash scripts/build.sh x86_64

wine_dir="$root/build/x86_64/wine"
# Whatever happens, leave no wineserver or Xvfb behind.
trap 'cmake/wine-env.sh stop "$wine_dir" >/dev/null 2>&1 || true' EXIT

jobs=$(nproc)
cd build/x86_64
ctest --output-on-failure -j"$jobs" "$@"

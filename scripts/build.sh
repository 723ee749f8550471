#!/usr/bin/env bash
# Configures and builds one architecture: build.sh i686|x86_64 [cmake args].
# i686 is the shipped build; x86_64 is the test build. BREVANIX_BUILD_TARGETS
# (names separated by blanks) builds only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: build.sh i686|x86_64}; shift
build="${BREVANIX_BUILD_DIR:-$root/build/$arch}"
# The test build's update hosts are loopback ports that the launcher's
# end-to-end test serves (below the system's ephemeral port range).
test_hosts=()
if [ "$arch" = x86_64 ]; then
  test_hosts=(-DBREVANIX_UPDATE_HOST_A=127.0.0.1:24811 -DBREVANIX_UPDATE_HOST_B=127.0.0.1:24812
              -DBREVANIX_UPDATE_HOST_C=127.0.0.1:24813 -DBREVANIX_UPDATE_HOST_D=127.0.0.1:24814)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" "${test_hosts[@]}" "$@" >/dev/null
targets=()
for target in ${BREVANIX_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# Configures and builds one architecture: build.sh i686|x86_64 [cmake args].
# i686 is the shipped build; x86_64 is the test build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:?usage: build.sh i686|x86_64}; shift
build="${BREVANIX_BUILD_DIR:-$root/build/$arch}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

#!/usr/bin/env bash
# Runs a test program under Wine with freshly made packages:
# run_with_packages.sh WINE_DIR PROGRAM [ARGS...]. The program finds them in
# the folder named by UPDATE_TEST_PACKAGES (a Windows path).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_dir=$1; shift
packages=$(mktemp -d /tmp/update-packages.XXXXXX)
trap 'rm -rf "$packages"' EXIT
bash "$here/make_packages.sh" "$packages"
export UPDATE_TEST_PACKAGES="Z:${packages//\//\\}\\"
"$root/cmake/wine-env.sh" run "$wine_dir" "$@"

#!/usr/bin/env bash
# The launcher end to end: run_launcher_end_to_end.sh WINE_DIR HOSTS PROGRAM
# HOSTS are the test build's four update hosts ("127.0.0.1:PORT", separated
# by ","): the update-engine tests' "chinese" release (the "happy" one with
# files of Chinese names, lists in code page 936) is served on them, with a
# zone list (launcher_servers.sh), and a fresh installation is made. PROGRAM
# (the test driver) finds in its environment:
#   LAUNCHER_E2E_INSTALL  the installation (Windows path, trailing "\")
#   LAUNCHER_E2E_RELEASE  the published files (Windows path, trailing "\")
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/common/host/servers.sh"
source "$here/launcher_servers.sh"
wine_dir=$1
hosts=$2
shift 2
build=$(cd "$(dirname "$wine_dir")" && pwd)
make_work_dir launcher-e2e

python3 "$root/tests/update_engine/make_update_server.py" "$work/tree"
start_launcher_servers "$hosts" "$work/tree" chinese
make_launcher_installation "$work/install"

export LAUNCHER_E2E_INSTALL="$(windows_path "$work/install")\\"
export LAUNCHER_E2E_RELEASE="$(windows_path "$work/tree/release/chinese")\\"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
run_in_wine "$@"

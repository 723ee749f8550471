#!/usr/bin/env bash
# The launcher end to end: run_launcher_end_to_end.sh WINE_DIR HOSTS PROGRAM
# HOSTS are the test build's four update hosts ("127.0.0.1:PORT", separated
# by ","): releases of the update-engine tests are served on them, with a
# zone list (launcher_servers.sh): first the "chinese" release (the "happy"
# one with files of Chinese names, lists in code page 936); the program
# points the servers at the "tampered", "trickle", "oversize" and "creep"
# releases, at "noversion" (the zone list alone), at "nozonelist" (no
# zone-list digest file) and back as its plays need. Fresh installations are
# made. PROGRAM (the test driver) finds in its environment:
#   LAUNCHER_E2E_INSTALL  the installation (Windows path, trailing "\")
#   LAUNCHER_E2E_RELEASE  the published files (Windows path, trailing "\")
#   LAUNCHER_E2E_WORK     the folder of the further installations
#                         install-trickle, install-tampered, install-oversize,
#                         install-creep, install-launcher-missing,
#                         install-launcher-empty, install-launcher-cut,
#                         install-library-missing, nested\temp,
#                         install-temp-links (its launcher in place, the
#                         files in temp\ links to the read-only files
#                         outside\program.bin and outside\library.bin),
#                         install-Temp (its launcher in place, the copy in a
#                         folder spelled "Temp"),
#                         install-question (with an empty hashfile.ini; each
#                         with the stand-in game) and
#                         install-nogame (without it), of the published
#                         releases (tree\release\SCENARIO), of the servers'
#                         document roots (serve\A to serve\D, host links to
#                         tree\www\HOST\SCENARIO) and of the servers' access
#                         log access.log, and of the creeping server's log
#                         creep.log (Windows path, trailing "\")
# The "oversize" release is the "chinese" one with a version file of 300 MiB;
# the "creep" release is the "chinese" one whose package of
# data/sub/deep/c.bin comes from a server that creeps forward (see
# launcher_servers.sh).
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
for host in A B C D; do
  cp -r "$work/tree/www/$host/chinese" "$work/tree/www/$host/oversize"
  cp -r "$work/tree/www/$host/chinese" "$work/tree/www/$host/creep"
done
for host in A B; do
  version=$work/tree/www/$host/oversize/vokl_mini/exefile/current_version.xml
  rm "$version"
  truncate -s 300M "$version"
done
start_launcher_servers "$hosts" "$work/tree" chinese tampered trickle oversize creep noversion nozonelist
# The "nozonelist" release has no zone-list digest file: the zone-list
# refresh fails.
rm "$work"/tree/www/[AB]/nozonelist/vokl_mini/serverlist/zone_info_sha1.xml
make_launcher_installation "$work/install"
make_launcher_installation "$work/install-trickle"
make_launcher_installation "$work/install-tampered"
make_launcher_installation "$work/install-oversize"
make_launcher_installation "$work/install-creep"
make_launcher_installation "$work/install-nogame" nogame
make_launcher_installation "$work/install-launcher-missing"
make_launcher_installation "$work/install-launcher-empty"
make_launcher_installation "$work/install-launcher-cut"
make_launcher_installation "$work/install-library-missing"
make_launcher_installation "$work/nested/temp"
make_launcher_installation "$work/install-temp-links"
cp "$work/install-temp-links/temp/"* "$work/install-temp-links/"
mkdir -p "$work/outside"
printf 'another program, not the launcher\r\n' >"$work/outside/program.bin"
printf 'another library, not the launcher\r\n' >"$work/outside/library.bin"
chmod 444 "$work/outside/program.bin" "$work/outside/library.bin"
ln -sf "$work/outside/program.bin" "$work/install-temp-links/temp/Brevanix.exe"
ln -sf "$work/outside/library.bin" "$work/install-temp-links/temp/Brevanix.dll"
make_launcher_installation "$work/install-Temp"
cp "$work/install-Temp/temp/"* "$work/install-Temp/"
mv "$work/install-Temp/temp" "$work/install-Temp/Temp"
# The "noversion" release serves the zone list and no version file; this
# installation's own digest list names nothing, so nothing differs from it.
make_launcher_installation "$work/install-question"
: >"$work/install-question/hashfile.ini"

export LAUNCHER_E2E_INSTALL="$(windows_path "$work/install")\\"
export LAUNCHER_E2E_RELEASE="$(windows_path "$work/tree/release/chinese")\\"
export LAUNCHER_E2E_WORK="$(windows_path "$work")\\"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
run_in_wine "$@"

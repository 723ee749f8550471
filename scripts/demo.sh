#!/usr/bin/env bash
# The launcher's main job, for a user to watch: builds the launcher with its
# update hosts on loopback, generates a sample release and a stale
# installation, serves the release with nginx on 127.0.0.1, runs Brevanix.exe
# there under wine64 as a player starts it, chooses a server, presses the
# start-update button, and prints what happened. Safe to run again; leaves no
# process behind.
#
#   bash scripts/demo.sh [options]
#     --size S          sample release: small (~3 MiB), medium (~24 MiB, the
#                       default), large (500 files, 200 MiB) or FILES:MIB
#     --new-launcher    the release also brings a new Brevanix.exe: the
#                       launcher replaces itself and restarts on the way
#     --release DIR     serve your own release instead: DIR holds the document
#                       roots A, B, C and D of the four update hosts
#     --install DIR     update your own installation instead of a generated
#                       stale one (the launcher is copied into it)
#     --server N        the server row to choose in the window (default 2)
#     --out DIR         screenshots, installation and summary (default
#                       build/demo)
#     --headless        a private Xvfb even when DISPLAY is set
#     --no-setup        skip scripts/setup.sh
#     --no-build        use build/x86_64 as it is
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
say() { echo "demo [$(date +%T)]: $*"; }

size=medium new_launcher=0 release= install= server=2 out=$root/build/demo headless=0 setup=1 build_it=1
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --new-launcher) new_launcher=1; shift ;;
    --release) release=$(cd "$2" && pwd); shift 2 ;;
    --install) mkdir -p "$2"; install=$(cd "$2" && pwd); shift 2 ;;
    --server) server=$2; shift 2 ;;
    --out) mkdir -p "$2"; out=$(cd "$2" && pwd); shift 2 ;;
    --headless) headless=1; shift ;;
    --no-setup) setup=0; shift ;;
    --no-build) build_it=0; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
case $size in small | medium | large | [0-9]*:[0-9]*) ;; *) echo "demo: unknown size $size" >&2; exit 2 ;; esac

[ $setup = 0 ] || bash scripts/setup.sh

# The demo's launcher is the x86_64 test build (it runs under wine64), whose
# update hosts A to D are 127.0.0.1:24811 to 24814; the shipped i686 build
# keeps the publisher's placeholders.
demo_targets="Brevanix resource_library pelmora_standin launcher_demo wine_prefix_warmup"
if [ $build_it = 1 ]; then
  say "building the launcher"
  BREVANIX_BUILD_TARGETS="$demo_targets" bash scripts/build.sh x86_64 >/dev/null
fi

source "$root/tests/common/host/servers.sh"
use_test_build "${BREVANIX_BUILD_DIR:-$root/build/x86_64}"
require_built "$demo_targets" Brevanix.exe Brevanix.dll System/Pelmora.exe launcher_demo.exe wine_prefix_warmup.exe
# The demo's own Wine prefix: the tests' prefix may be in use by a test run.
wine_dir=$build/demo-wine
make_work_dir brevanix-demo
mkdir -p "$out"
rm -f "$out"/{idle,busy,done}.png "$out/result.txt"

read -r -a hosts <<<"$(sed -n 's/^#define BREVANIX_UPDATE_HOST_\([A-D]\) L"127\.0\.0\.1:\([0-9]*\)"$/\2/p' \
  "$build/launcher/update/generated/server_hosts.h" | paste -sd' ')"
if [ ${#hosts[@]} != 4 ]; then echo "demo: $build is not built with loopback update hosts" >&2; exit 1; fi
# The release and the installation.
published=
if [ -z "$release" ]; then
  say "generating a $size sample release"
  generator=(python3 tests/update_engine/make_update_server.py "$work/tree" --sample "$size")
  if [ $new_launcher = 1 ]; then
    # The new launcher: this build's own, a few bytes longer, so it differs.
    mkdir -p "$work/new"
    { cat "$build/bin/Brevanix.exe"; printf 'new launcher build\n'; } >"$work/new/Brevanix.exe"
    generator+=(--new-launcher "$work/new/Brevanix.exe")
  fi
  if [ -z "$install" ]; then
    install=$out/install
    rm -rf "$install"
    generator+=(--install "$install")
  fi
  "${generator[@]}"
  mkdir -p "$work/hosts"
  for host in A B C D; do ln -s "$work/tree/www/$host/sample" "$work/hosts/$host"; done
  release=$work/hosts
  published=$work/tree/release/sample
elif [ -z "$install" ]; then
  install=$out/install
  rm -rf "$install"
  mkdir -p "$install"
fi
mkdir -p "$install/System"
cp "$build/bin/Brevanix.exe" "$build/bin/Brevanix.dll" "$install/"
if [ ! -f "$install/System/Pelmora.exe" ] || [ -f "$install/System/Pelmora.stay" ]; then
  # The stand-in game: it records its command line and shows it in a window.
  cp "$build/bin/System/Pelmora.exe" "$install/System/"
  touch "$install/System/Pelmora.stay"
fi
rm -f "$install/System/Pelmora.command_line.txt"
python3 demo/demo_report.py snapshot "$release" "$install" "$work/before.json"

say "serving the release on 127.0.0.1:${hosts[0]} to ${hosts[3]} (after any test run that serves them)"
start_nginx --workers 2 --access-log "$work/access.log" '$body_bytes_sent $status "$http_range" $uri' \
  "${hosts[0]}" "$release/A" "${hosts[1]}" "$release/B" "${hosts[2]}" "$release/C" "${hosts[3]}" "$release/D"

if [ $headless = 0 ] && [ -n "${DISPLAY:-}" ]; then
  export WINE_ENV_DISPLAY=$DISPLAY
  say "the launcher shows on display $DISPLAY"
else
  unset WINE_ENV_DISPLAY
  say "the launcher runs on a private Xvfb display"
fi
say "starting Wine"
"$root/cmake/wine-env.sh" start "$wine_dir" "$build/bin/wine_prefix_warmup.exe" >/dev/null

case $size in large) timeout=1200 ;; [0-9]*:[0-9]*) timeout=$((300 + ${size#*:} * 4)) ;; *) timeout=300 ;; esac
say "running Brevanix.exe in $install"
driver=0
# The player's Chinese locale is given to the Wine side alone, as the
# environment of a new process. Set for a shell function, it would change
# this shell's own locale, which on a fresh machine warns: the set-up made
# the locale after this shell had started.
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$root/cmake/wine-env.sh" run "$wine_dir" "$build/bin/launcher_demo.exe" \
  "$(windows_path "$install")" "$(windows_path "$out")" "$(windows_path "$out/result.txt")" "$server" "$timeout" \
  >"$out/console.log" 2>&1 || driver=$?
say "the launcher run ended; its console output: $out/console.log"; cp "$work/access.log" "$out/access.log"

python3 demo/demo_report.py report "$release" "$install" "$work/before.json" "$out/result.txt" \
  "$work/access.log" "$out" "${published:-}" | tee "$out/summary.txt"
status=${PIPESTATUS[0]}
if [ "$driver" != 0 ] && [ "$status" = 0 ]; then status=$driver; fi
exit "$status"

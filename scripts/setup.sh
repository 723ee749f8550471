#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian
# machine. Safe to run again: each step checks what is already there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache="${BREVANIX_CACHE:-$root/.cache}"
mkdir -p "$cache"

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  mingw-w64-tools binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 xvfb x11-apps imagemagick 7zip googletest fonts-wqy-zenhei
  python3 cmake make dpkg-dev nginx-light tinyproxy curl openssl
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Source packages need deb-src entries. We derive them from the machine's own
# Debian entries (deb822 .sources files) so no mirror name lives in this repo.
src_list=/etc/apt/sources.list.d/brevanix-deb-src.sources
need_update=0
if [ ! -f "$src_list" ] && [ ! -f "${src_list%.sources}.list" ]; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # keep stanzas signed by the Debian archive key, turn them into deb-src
    awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/ && /Types:[^\n]*deb/ {
        gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  # One-line entries ("deb URI suite components") of the Debian archive too.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' "$f" >>"$tmp.list"
  done
  if [ -s "$tmp.list" ]; then as_root cp "$tmp.list" "${src_list%.sources}.list"; need_update=1; fi
  rm -f "$tmp.list"
  if [ -s "$tmp" ]; then as_root cp "$tmp" "$src_list"; need_update=1; fi
  rm -f "$tmp"
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ] || [ ! -d /var/lib/apt/lists ] || \
   [ -z "$(ls /var/lib/apt/lists/*Sources* 2>/dev/null)" ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The players' locale (code page 936 under Wine) for the launcher's window tests.
locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' || as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8

# Debian's source of 7-Zip (its LZMA SDK C decoder) and of pugixml.
fetch_source() { # name -> prints the unpacked folder
  local name=$1 dir
  dir=$(ls -d "$cache/src/$name"-*/ 2>/dev/null | head -n1 || true)
  if [ -z "$dir" ]; then
    mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get source -qq "$name" >/dev/null 2>&1) || {
      echo "setup: apt-get source $name failed" >&2; exit 1; }
    dir=$(ls -d "$cache/src/$name"-*/ | head -n1)
  fi
  echo "${dir%/}"
}
fetch_source 7zip >/dev/null
fetch_source pugixml >/dev/null
echo "setup: done"

#!/usr/bin/env bash
# Makes the update packages that the archive tool tests unpack, with Debian's
# 7zz, into the folder given: make_packages.sh FOLDER.
# Each package holds the file that the test expects under originals/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
export LC_ALL=C.UTF-8
mkdir -p "$out/originals" "$out/work"
cd "$out/work"

# Compressible but not trivial content, and an executable-looking file.
python3 - <<'PY'
import os, random
random.seed(5)
words = [bytes(random.choice(b"abcdefghijklmnop") for _ in range(random.randint(2, 9))) for _ in range(500)]
with open("plain.dat", "wb") as f:
    f.write(b" ".join(random.choice(words) for _ in range(120000)))
with open("other.dat", "wb") as f:
    f.write(os.urandom(1000))
# x86 call and jump opcodes with relative targets, which the branch filter
# rewrites.
code = bytearray(b"MZ" + bytes(62))
for i in range(40000):
    code += bytes([0xE8]) + random.randint(0, 1 << 20).to_bytes(4, "little") + bytes([0x90, 0x55])
with open("game.exe", "wb") as f:
    f.write(code)
open("empty.dat", "wb").close()
with open("数据文件.dat", "wb") as f:
    f.write("非 ASCII 内容 ".encode() * 3000)
PY
cp plain.dat other.dat game.exe empty.dat 数据文件.dat "$out/originals/"

a() { 7zz a -bd -bso0 -bsp0 "$@"; }
a -m0=LZMA "$out/lzma.7z" plain.dat
a -m0=LZMA2 "$out/lzma2.7z" plain.dat
a -m0=BCJ -m1=LZMA "$out/bcj.7z" game.exe
a -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 "$out/bcj2.7z" game.exe
a "$out/empty.7z" empty.dat
a "$out/更新包.7z" 数据文件.dat
# The wanted file inside a subfolder, beside a folder and a file of other names.
mkdir -p data/sub other
cp plain.dat data/sub/y.dat
cp other.dat other/z.dat
a -m0=LZMA2 "$out/subfolder.7z" data other
# Packages whose header asks for far more memory than their file needs: made
# here with plain headers (or a compressed one) and then altered.
# (7zz packs the header only when there is enough of it: many file names.)
mkdir notes && for i in $(seq 1 60); do echo "$i" >"notes/note$i.txt"; done
a -mhc=on -m0=LZMA "$out/header.7z" plain.dat notes
a -mhc=off -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 "$out/bcj2-plain.7z" game.exe
a -mhc=off -m0=PPMd:mem=16m:o=6 "$out/ppmd.7z" plain.dat
python3 "$here/make_hostile_packages.py" "$out"
# Damaged packages: one byte of the compressed data flipped; cut in half.
cp "$out/lzma.7z" "$out/flipped.7z"
python3 - "$out/flipped.7z" "$out/lzma.7z" "$out/truncated.7z" <<'PY'
import sys
data = bytearray(open(sys.argv[2], "rb").read())
data[32 + 5000] ^= 0x40
open(sys.argv[1], "wb").write(data)
whole = open(sys.argv[2], "rb").read()
open(sys.argv[3], "wb").write(whole[: len(whole) // 2])
PY
cd "$out" && rm -rf work

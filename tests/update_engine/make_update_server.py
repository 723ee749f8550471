#!/usr/bin/env python3
"""Generates the update servers' trees for the update engine tests and the
demo's sample release.

make_update_server.py OUT [BENCH_FILES BENCH_MIB]
make_update_server.py OUT --sample SIZE [--new-launcher FILE] [--install DIR]

OUT is new, empty, or a folder this script made before (it leaves a marker
file there): its contents are replaced. Any other folder is refused (exit
status 2), so that no folder of the caller's is emptied by mistake.

OUT/release/<scenario>/ holds the files as published (what an installation
must hold after the update); OUT/www/{A,B,C,D}/ are the document roots of the
four hosts. Every published file is served as a 7z package made by 7zz under
its relative path without extension. Scenario <s> uses the bases
  update   id 1: A/<s>/vokl_mini/exefile     id 2: B/<s>/vokl_mini/exefile
  resource id 1: C/<s>/vokl_mini/           id 2: D/<s>/vokl_mini/

The lists (hashfile.ini, UpgradeResList.ini, FullPathHash.ini, Resource.ini)
are written as the publisher's tools write them, in code page 936 (GBK).
Names outside ASCII: the published files and an installation carry them as
Wine shows them to Windows programs (UTF-8 on disk); the served packages
carry the GBK bytes, because nginx looks up the bytes that the launcher's
escaped request names (%D5%5C%D2%E2 is the file D5 5C D2 E2).

--sample makes only the scenario "sample": a game-like release of SIZE
(small, medium, large or FILES:MIB) with a zone list of three zones on hosts
A and B (vokl_mini/serverlist/zone_info.xml and its SHA-1 file). With
--new-launcher the release also publishes FILE as the new Brevanix.exe (the
self-update road). With --install it also makes a stale installation in DIR:
current, outdated and missing files of the release, local.ini, and
System/FullPathHash.ini with the published resources' digests; the published
files that DIR lacks or holds outdated are listed in OUT/stale.txt (UTF-8).
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# Written into every OUT this script makes: only such a folder, or an empty
# one, is emptied when the script runs on it again.
MADE_MARKER = ".made_by_make_update_server"
VERSION = "v2"
RES_VERSION = "r7"
# The code page of the lists on players' machines.
LIST_ENCODING = "cp936"
rng = random.Random(6)


def text_bytes(size):
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 8))) for _ in range(300)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def random_bytes(size):
    return bytes(rng.getrandbits(8) for _ in range(size)) if size < 65536 else os.urandom(size)


def md5(data):
    return hashlib.md5(data).hexdigest()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def list_text(lines):
    """A list file's bytes: lines ended by CR LF, in the lists' code page."""
    return ("\r\n".join(lines) + "\r\n").encode(LIST_ENCODING)


def package(name, data, inner_folder="", level=5):
    """A 7z archive holding `data` as `name`, optionally inside a folder."""
    with tempfile.TemporaryDirectory() as work:
        inner = os.path.join(work, "in")
        write(os.path.join(inner, inner_folder, name), data)
        archive = os.path.join(work, "p.7z")
        # 7zz reads the names on disk in the locale's encoding: UTF-8, so
        # that the archive stores Chinese names as such.
        subprocess.run(["7zz", "a", "-t7z", "-mx=%d" % level, "-mmt=1", "-bd", "-bso0", "-bsp0", archive, "."],
                       cwd=inner, check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        with open(archive, "rb") as f:
            return f.read()


def served_path(folder, relative):
    """Where nginx finds the package of a listed path under `folder`: the
    path's bytes in the lists' code page, which is what the launcher's
    escaped request decodes to."""
    return os.path.join(os.fsencode(folder), relative.replace("\\", "/").encode(LIST_ENCODING))


def release_path(folder, relative):
    """A published or installed file of a listed path under `folder`."""
    return os.path.join(folder, relative.replace("\\", "/"))


class Scenario:
    def __init__(self, name):
        self.name = name
        self.update_files = []    # (key as listed, bytes or None for an empty digest, package?)
        self.resource_files = []  # (path as listed, bytes)
        self.extra_keys = []      # (key, digest) listed without any package
        self.update_hosts = "AB"
        self.resource_hosts = "CD"
        self.missing_on = {}      # relative path -> hosts without its package
        self.mangle = {}          # relative path -> function(package bytes) -> bytes
        self.package_override = {}  # relative path -> bytes packed instead of the published ones
        self.tampered_on = {}     # relative path -> hosts that serve a sound package of other bytes
        self.resource_lines = None  # extra raw lines of UpgradeResList.ini
        self.list_mangle = {}     # host -> function(hashfile.ini bytes) -> bytes that host serves
        self.level = 5            # 7z compression level of the packages

    def add(self, key, data, empty_digest=False, inner_folder=""):
        self.update_files.append((key, data, empty_digest, inner_folder))

    def build(self, out):
        release = os.path.join(out, "release", self.name)
        lines = ["[HASH]"]
        packages = {}
        jobs = {}
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            for key, data, empty_digest, inner in self.update_files:
                write(release_path(release, key), data)
                lines.append("%s=%s" % (key, "" if empty_digest else md5(data)))
                name = key.replace("\\", "/").split("/")[-1]
                packed = self.package_override.get(key, data)
                jobs[key] = pool.submit(package, name, packed, inner, self.level)
            for key, job in jobs.items():
                packages[key] = job.result()
        tampered = {key: package(key.replace("\\", "/").split("/")[-1], b"tampered: not the listed bytes", inner)
                    for key, _, _, inner in self.update_files if key in self.tampered_on}
        if self.resource_files or self.resource_lines is not None:
            res_lines = [p for p, _ in self.resource_files] + (self.resource_lines or [])
            listing = list_text(res_lines)
            key = "UpgradeResList.ini"
            write(os.path.join(release, key), listing)
            lines.append("%s=%s" % (key, md5(listing)))
            packages[key] = package(key, listing)
        for key, digest in self.extra_keys:
            lines.append("%s=%s" % (key, digest))
        hashfile = list_text(lines)
        write(os.path.join(release, "hashfile.ini"), hashfile)
        version = ("<?xml version=\"1.0\"?>\r\n<lastversionnum>%s</lastversionnum>\r\n"
                   "<lastresversionnum>%s</lastresversionnum>\r\n<hashfilehash>%s</hashfilehash>\r\n"
                   % (VERSION, RES_VERSION, hashlib.sha1(hashfile).hexdigest())).encode()
        for host in self.update_hosts:
            base = os.path.join(out, "www", host, self.name, "vokl_mini", "exefile")
            write(os.path.join(base, "current_version.xml"), version)
            write(os.path.join(base, VERSION, "hashfile.ini"), self.list_mangle.get(host, lambda b: b)(hashfile))
            for key, data in packages.items():
                if host in self.missing_on.get(key, ""):
                    continue
                if host in self.tampered_on.get(key, ""):
                    data = tampered[key]
                data = self.mangle.get(key, lambda b: b)(data)
                write(served_path(os.path.join(base, VERSION), key), data)
        for path, data in self.resource_files:
            write(release_path(release, path), data)
            name = path.replace("\\", "/").split("/")[-1]
            packed = package(name, data)
            for host in self.resource_hosts:
                served = packed
                if host in self.tampered_on.get(path, ""):
                    served = package(name, b"tampered: not the listed bytes")
                write(served_path(os.path.join(out, "www", host, self.name, "vokl_mini", RES_VERSION), path), served)


def happy_like(name):
    s = Scenario(name)
    s.add("data/a.dat", text_bytes(10000))
    s.add("data\\sub\\b.dat", text_bytes(3000), inner_folder="deep\\er".replace("\\", "/"))
    s.add("data/sub/deep/c.bin", random_bytes(600 * 1024))
    s.add("system\\ro.ini", text_bytes(120))
    s.add("docs/empty_have.txt", b"whatever is installed stays", empty_digest=True)
    s.add("docs/empty_missing.txt", text_bytes(500), empty_digest=True)
    s.extra_keys.append(("data/Resource/x", md5(b"never fetched")))
    s.resource_files = [("res/r1.pak", random_bytes(20000)), ("res\\r2.pak", text_bytes(9000)),
                        ("res/r3.pak", text_bytes(700))]
    s.resource_lines = [""]
    return s


def with_chinese_names(s):
    """Adds names as Chinese publishers write them: GB2312 characters, GBK
    extension characters whose second byte is 0x5C (誠 D5 5C, 淺 9C 5C,
    謀 D6 5C), blanks, "\\" and "/" as separators; in both passes."""
    s.add("ui\\誠意.png", random_bytes(5000))
    s.add("data/淺色/背景 图.map", text_bytes(3000))
    s.add("数据\\新 文件.dat", text_bytes(1200))
    s.resource_files += [("res/謀略 包.pak", text_bytes(4000)), ("res\\资源.pak", random_bytes(3000))]
    return s


SAMPLE_SIZES = {"small": (24, 3), "medium": (80, 24), "large": (500, 200)}

# Zones and servers of the sample zone list: (zone id, zone name, servers),
# each server (id, name, port, update-server ids).
SAMPLE_ZONES = [
    (1, "North", [(11, "Aster", 7101, [1, 2]), (12, "Alder", 7103, [1])]),
    (2, "South", [(21, "Birch", 7102, [2]), (22, "Bramble", 7104, [2, 1])]),
    (3, "East", [(31, "Cedar", 7105, [1, 2])]),
]


def write_zone_list(out, name):
    """zone_info.xml and zone_info_sha1.xml on the zone-list hosts A and B."""
    rows = ['<?xml version="1.0" encoding="utf-8"?>', "<ServerSection><ZoneList>"]
    for zone_id, zone_name, servers in SAMPLE_ZONES:
        rows.append('<Zone id="%d" name="%s">' % (zone_id, zone_name))
        for server_id, server_name, port, ids in servers:
            rows.append('<Server id="%d" name="%s">%s<Ip>127.0.0.1</Ip><Port>%d</Port>'
                        "<DumpServerIP>127.0.0.1</DumpServerIP><DumpServerPort>21</DumpServerPort>"
                        "<DumpCurrentDir>/dump</DumpCurrentDir></Server>"
                        % (server_id, server_name, "".join("<UpdateServerId>%d</UpdateServerId>" % i for i in ids),
                           port))
        rows.append("</Zone>")
    rows.append("</ZoneList></ServerSection>")
    listing = ("\r\n".join(rows) + "\r\n").encode()
    digest = ('<?xml version="1.0"?>\r\n<sha1>%s</sha1>\r\n' % hashlib.sha1(listing).hexdigest().upper()).encode()
    for host in "AB":
        folder = os.path.join(out, "www", host, name, "vokl_mini", "serverlist")
        write(os.path.join(folder, "zone_info.xml"), listing)
        write(os.path.join(folder, "zone_info_sha1.xml"), digest)


def sample_release(size, new_launcher):
    """A game-like release: maps, models, textures and sounds of mixed sizes,
    the game's settings, resource packs that UpgradeResList.ini names, and a
    few files with Chinese names and blanks."""
    count, mib = SAMPLE_SIZES[size] if size in SAMPLE_SIZES else map(int, size.split(":"))
    s = Scenario("sample")
    s.level = 1
    folders = ["data/maps", "data/models", "data/textures", "sound/music", "sound/effects", "ui"]
    kinds = {"data/maps": "map", "data/models": "mdl", "data/textures": "tex", "sound/music": "ogg",
             "sound/effects": "wav", "ui": "png"}
    weights = [rng.choice([1, 1, 1, 4, 16, 64]) for _ in range(count)]
    unit = mib * 1024 * 1024 / sum(weights)
    resource_count = max(2, count // 5)
    for i, w in enumerate(weights):
        size_bytes = max(1, int(w * unit))
        data = text_bytes(size_bytes) if size_bytes < 8192 else os.urandom(size_bytes)
        if i < resource_count:
            s.resource_files.append(("res/pack%03d.pak" % i, data))
        else:
            folder = folders[i % len(folders)]
            s.add("%s/%s%03d.%s" % (folder, kinds[folder].upper()[0] + kinds[folder][1:], i, kinds[folder]), data)
    s.add("System\\Default.ini", b"[Video]\r\nWidth=1280\r\nHeight=720\r\n[Audio]\r\nMusic=80\r\n")
    s.add("docs/readme.txt", text_bytes(2000))
    s.add("docs/read me first.txt", text_bytes(800))
    s.add("ui\\誠意.png", text_bytes(6000))
    s.add("data/maps/淺色\\背景.map", os.urandom(20000))
    s.add("sound/music/主题 曲.ogg", os.urandom(30000))
    s.resource_files.append(("res/资源 包.pak", os.urandom(10000)))
    if new_launcher:
        with open(new_launcher, "rb") as f:
            s.add("Brevanix.exe", f.read())
    return s


def write_stale_installation(out, s, install):
    """Every third published file current, every third outdated, every third
    missing (most missing in a large release: 90 of 100; files with names
    outside ASCII always outdated or missing, so that each is fetched), and
    the local state files a player's installation has. Writes
    OUT/stale.txt."""
    published = [(k, d) for k, d, _, _ in s.update_files if k != "Brevanix.exe"] + s.resource_files
    mostly_missing = len(published) > 300
    stale = []
    for i, (key, data) in enumerate(published):
        path = release_path(install, key)
        kind = (i % 20 if mostly_missing else i % 3)
        if not key.isascii():
            kind = 1 + i % 2
        if kind == 0:
            write(path, data)  # current
        elif kind == 1:
            write(path, b"an older build of this file\r\n" + data[: len(data) // 2])  # outdated
            stale.append(key)
        else:
            stale.append(key)  # missing
    digests = ["[Resources]"] + ["%s=%s" % (p, md5(d)) for p, d in s.resource_files]
    write(os.path.join(install, "System", "FullPathHash.ini"), list_text(digests))
    write(os.path.join(install, "local.ini"), b"[ServerSection]\r\nLastZoneId=1\r\nLastServerId=11\r\n")
    with open(os.path.join(out, "stale.txt"), "w", encoding="utf-8") as f:
        f.write("".join(key + "\n" for key in stale))


def test_scenarios(bench_files, bench_mib):
    """The update engine tests' scenarios, and with both numbers the
    benchmark's tree of that many files and MiB."""
    scenarios = [happy_like("happy")]

    s = happy_like("notfound")  # host A lacks one package; B has it
    s.missing_on["data\\sub\\b.dat"] = "A"
    scenarios.append(s)

    s = happy_like("corrupt")  # a flipped byte in the middle of one package
    s.mangle["data/a.dat"] = lambda b: b[:len(b) // 2] + bytes([b[len(b) // 2] ^ 0x55]) + b[len(b) // 2 + 1:]
    scenarios.append(s)

    s = happy_like("truncated")  # one package cut short
    s.mangle["data/a.dat"] = lambda b: b[:len(b) - 40]
    scenarios.append(s)

    s = happy_like("hostile")  # lists that name files outside the installation
    s.extra_keys.append(("..\\outside_a.txt", md5(b"x")))
    s.resource_lines = ["", "../outside_b.txt", "res/../../outside_c.txt"]
    scenarios.append(s)

    s = happy_like("hostileres")  # only the resource list names files outside the installation
    s.resource_lines = ["", "../outside_b.txt", "res/../../outside_c.txt"]
    scenarios.append(s)

    s = Scenario("fullres")  # pass 1 fits in first replies; pass 2 has a package that needs the disk checked
    s.add("data/a.dat", text_bytes(1500))
    s.add("system\\ro.ini", text_bytes(120))
    s.resource_files = [("res/big.pak", random_bytes(40000)), ("res/small.pak", text_bytes(600))]
    scenarios.append(s)

    s = happy_like("badlist")  # host A serves a digest list that is not the version's
    s.list_mangle["A"] = lambda b: b.replace(b"[HASH]\r\n", b"[HASH]\r\nsystem\\extra.dll=0123\r\n")
    scenarios.append(s)

    s = happy_like("biglist")  # a resource list whose package is too large to come with the first reply
    s.resource_lines = ["res/%s.pak" % "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(24))
                        for _ in range(500)]
    scenarios.append(s)

    s = Scenario("selfupdate")  # the launcher itself changed
    s.add("Brevanix.exe", b"MZ" + random_bytes(30000))
    s.add("data/a.dat", text_bytes(2000))
    s.resource_files = [("res/r1.pak", text_bytes(3000))]
    scenarios.append(s)

    s = Scenario("selfupdatebad")  # the launcher's package is not what the list names
    s.add("Brevanix.exe", b"MZ" + random_bytes(30000))
    s.package_override["Brevanix.exe"] = b"MZ tampered"
    scenarios.append(s)

    # For the background downloader: resource files listed in a resource
    # digest list that comes as an update package, and one large resource
    # that the servers send slowly (files ending in ".slow").
    s = Scenario("background")
    s.add("data/a.dat", text_bytes(1000))
    s.resource_files = [("res/r1.pak", random_bytes(20000)), ("res\\r2.pak", text_bytes(9000)),
                        ("res/r3.pak", text_bytes(700)), ("res/big.slow", random_bytes(1024 * 1024))]
    digests = ["[Resources]"] + ["%s=%s|%s" % (p.replace("\\", "/").split("/")[-1].split(".")[0], p, md5(d))
                                 for p, d in s.resource_files]
    s.add("system/resource.ini", list_text(digests))
    scenarios.append(s)

    # The happy road with Chinese names in both passes (the launcher's end
    # to end test serves this one).
    scenarios.append(with_chinese_names(happy_like("chinese")))

    # Sound packages that hold other bytes than their lists name: on the
    # first servers of id 1 only; id 2's servers have the right ones.
    s = happy_like("tampered")  # an update package
    s.tampered_on["data\\sub\\b.dat"] = "A"
    scenarios.append(s)
    s = happy_like("tamperedres")  # a resource package
    s.tampered_on["res/r1.pak"] = "C"
    scenarios.append(s)

    # The start-up tests' self-update chain: the new launcher is a program
    # that runs (UPDATE_SELF_LAUNCHER names it).
    launcher = os.environ.get("UPDATE_SELF_LAUNCHER")
    if launcher:
        s = Scenario("selfchain")
        with open(launcher, "rb") as f:
            s.add("Brevanix.exe", f.read())
        s.add("data/a.dat", text_bytes(2000))
        s.resource_files = [("res/r1.pak", text_bytes(3000))]
        scenarios.append(s)
        # The same with a launcher large enough (its bytes past the program
        # are not loaded) that its copy into place can be caught halfway.
        s = Scenario("selfchainbig")
        with open(launcher, "rb") as f:
            s.add("Brevanix.exe", f.read() + bytes(256 * 1024 * 1024))
        s.add("data/a.dat", text_bytes(2000))
        s.resource_files = [("res/r1.pak", text_bytes(3000))]
        scenarios.append(s)

    if bench_files is not None:
        s = Scenario("bench")  # many files of mixed sizes
        s.level = 1
        s.update_hosts = "A"
        weights = [rng.choice([1, 1, 1, 4, 16, 64]) for _ in range(bench_files)]
        unit = bench_mib * 1024 * 1024 / sum(weights)
        for i, w in enumerate(weights):
            s.add("bench/f%03d/file%04d.bin" % (i % 23, i), os.urandom(max(1, int(w * unit))))
        scenarios.append(s)

    # Small packages for the low-speed limit: the host script serves them
    # slowly, and this tree under other names (see run_with_update_servers.sh).
    # Made last, so the other trees keep their bytes.
    s = Scenario("trickle")
    s.add("data/a.dat", random_bytes(3000))
    s.add("data/b.dat", random_bytes(3000))
    s.add("system\\ro.ini", text_bytes(120))
    s.resource_files = [("res/r1.pak", random_bytes(3000))]
    scenarios.append(s)
    return scenarios


def sample_size(text):
    if text in SAMPLE_SIZES or re.fullmatch(r"[1-9][0-9]*:[1-9][0-9]*", text):
        return text
    raise argparse.ArgumentTypeError("%r is not small, medium, large or FILES:MIB" % text)


def count(text):
    if re.fullmatch(r"[1-9][0-9]*", text):
        return int(text)
    raise argparse.ArgumentTypeError("%r is not a positive whole number" % text)


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(
        prog="make_update_server.py",
        usage="%(prog)s [-h] OUT [BENCH_FILES BENCH_MIB]\n"
              "       %(prog)s [-h] OUT --sample SIZE [--new-launcher FILE] [--install DIR]",
        description="Generates the update servers' trees (OUT/www/{A,B,C,D}) and the published files "
                    "(OUT/release) for the update engine tests, or the demo's sample release. OUT is "
                    "emptied first; a folder that holds anything the script did not make is refused.")
    parser.add_argument("out", metavar="OUT",
                        help="the folder to generate: new, empty, or made by this script before (emptied first)")
    parser.add_argument("bench_files", metavar="BENCH_FILES", nargs="?", type=count,
                        help="with BENCH_MIB: also the benchmark's scenario \"bench\" of this many files")
    parser.add_argument("bench_mib", metavar="BENCH_MIB", nargs="?", type=count,
                        help="the benchmark scenario's size in MiB")
    parser.add_argument("--sample", metavar="SIZE", type=sample_size,
                        help="only the demo's scenario \"sample\": small, medium, large or FILES:MIB")
    parser.add_argument("--new-launcher", metavar="FILE",
                        help="with --sample: the release also brings FILE as the new Brevanix.exe")
    parser.add_argument("--install", metavar="DIR",
                        help="with --sample: also a stale installation in DIR (its stale files in OUT/stale.txt)")
    options = parser.parse_args(arguments)
    if (options.bench_files is None) != (options.bench_mib is None):
        parser.error("BENCH_FILES and BENCH_MIB go together")
    if options.sample is None and (options.new_launcher or options.install):
        parser.error("--new-launcher and --install need --sample")
    if options.sample is not None and options.bench_files is not None:
        parser.error("--sample makes no benchmark scenario")
    if options.new_launcher and not os.path.isfile(options.new_launcher):
        parser.error("--new-launcher: no file %s" % options.new_launcher)
    if os.path.lexists(options.out) and not os.path.isdir(options.out):
        parser.error("OUT %s is not a folder" % options.out)
    if os.path.isdir(options.out) and os.listdir(options.out) and \
            not os.path.isfile(os.path.join(options.out, MADE_MARKER)):
        parser.error("OUT %s is not empty and was not made by this script: nothing was changed (its contents "
                     "would be deleted); give a new or empty folder" % options.out)
    return options


def empty_output_folder(out):
    """Makes OUT an empty folder marked as this script's: its entries go, the
    folder itself stays (it may be the current folder or a link)."""
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        path = os.path.join(out, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    with open(os.path.join(out, MADE_MARKER), "w") as f:
        f.write("Made by make_update_server.py, which empties this folder when it runs on it again.\n")


def main(arguments):
    options = parse_arguments(arguments)
    out = options.out
    empty_output_folder(out)
    if options.sample is not None:
        s = sample_release(options.sample, options.new_launcher)
        s.build(out)
        write_zone_list(out, s.name)
        if options.install:
            write_stale_installation(out, s, options.install)
        return
    for s in test_scenarios(options.bench_files, options.bench_mib):
        s.build(out)


if __name__ == "__main__":
    main(sys.argv[1:])

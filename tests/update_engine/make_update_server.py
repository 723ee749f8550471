#!/usr/bin/env python3
"""Generates the update servers' trees for the update engine tests.

make_update_server.py OUT [BENCH_FILES BENCH_MIB]

OUT/release/<scenario>/ holds the files as published (what an installation
must hold after the update); OUT/www/{A,B,C,D}/ are the document roots of the
four hosts. Every published file is served as a 7z package made by 7zz under
its relative path without extension. Scenario <s> uses the bases
  update   id 1: A/<s>/vokl_mini/exefile     id 2: B/<s>/vokl_mini/exefile
  resource id 1: C/<s>/vokl_mini/           id 2: D/<s>/vokl_mini/
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

OUT = sys.argv[1]
VERSION = "v2"
RES_VERSION = "r7"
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


def package(name, data, inner_folder="", level=5):
    """A 7z archive holding `data` as `name`, optionally inside a folder."""
    with tempfile.TemporaryDirectory() as work:
        inner = os.path.join(work, "in")
        write(os.path.join(inner, inner_folder, name), data)
        archive = os.path.join(work, "p.7z")
        subprocess.run(["7zz", "a", "-t7z", "-mx=%d" % level, "-mmt=1", "-bd", "-bso0", "-bsp0", archive, "."],
                       cwd=inner, check=True)
        with open(archive, "rb") as f:
            return f.read()


def url_path(relative):
    return relative.replace("\\", "/")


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
        self.resource_lines = None  # extra raw lines of UpgradeResList.ini
        self.list_mangle = {}     # host -> function(hashfile.ini bytes) -> bytes that host serves
        self.level = 5            # 7z compression level of the packages

    def add(self, key, data, empty_digest=False, inner_folder=""):
        self.update_files.append((key, data, empty_digest, inner_folder))

    def build(self):
        release = os.path.join(OUT, "release", self.name)
        lines = ["[HASH]"]
        packages = {}
        jobs = {}
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            for key, data, empty_digest, inner in self.update_files:
                write(os.path.join(release, key.replace("\\", "/")), data)
                lines.append("%s=%s" % (key, "" if empty_digest else md5(data)))
                name = key.replace("\\", "/").split("/")[-1]
                packed = self.package_override.get(key, data)
                jobs[key] = pool.submit(package, name, packed, inner, self.level)
            for key, job in jobs.items():
                packages[key] = job.result()
        if self.resource_files or self.resource_lines is not None:
            res_lines = [p for p, _ in self.resource_files] + (self.resource_lines or [])
            listing = ("\r\n".join(res_lines) + "\r\n").encode()
            key = "UpgradeResList.ini"
            write(os.path.join(release, key), listing)
            lines.append("%s=%s" % (key, md5(listing)))
            packages[key] = package(key, listing)
        for key, digest in self.extra_keys:
            lines.append("%s=%s" % (key, digest))
        hashfile = ("\r\n".join(lines) + "\r\n").encode()
        write(os.path.join(release, "hashfile.ini"), hashfile)
        version = ("<?xml version=\"1.0\"?>\r\n<lastversionnum>%s</lastversionnum>\r\n"
                   "<lastresversionnum>%s</lastresversionnum>\r\n<hashfilehash>%s</hashfilehash>\r\n"
                   % (VERSION, RES_VERSION, hashlib.sha1(hashfile).hexdigest())).encode()
        for host in self.update_hosts:
            base = os.path.join(OUT, "www", host, self.name, "vokl_mini", "exefile")
            write(os.path.join(base, "current_version.xml"), version)
            write(os.path.join(base, VERSION, "hashfile.ini"), self.list_mangle.get(host, lambda b: b)(hashfile))
            for key, data in packages.items():
                if host in self.missing_on.get(key, ""):
                    continue
                data = self.mangle.get(key, lambda b: b)(data)
                write(os.path.join(base, VERSION, url_path(key)), data)
        for path, data in self.resource_files:
            write(os.path.join(release, path.replace("\\", "/")), data)
            name = path.replace("\\", "/").split("/")[-1]
            packed = package(name, data)
            for host in self.resource_hosts:
                write(os.path.join(OUT, "www", host, self.name, "vokl_mini", RES_VERSION, url_path(path)), packed)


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


def main():
    shutil.rmtree(OUT, ignore_errors=True)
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
    s.add("system/resource.ini", ("\r\n".join(digests) + "\r\n").encode())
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

    if len(sys.argv) > 3:
        s = Scenario("bench")  # many files of mixed sizes
        s.level = 1
        s.update_hosts = "A"
        count, total = int(sys.argv[2]), int(sys.argv[3]) * 1024 * 1024
        weights = [rng.choice([1, 1, 1, 4, 16, 64]) for _ in range(count)]
        unit = total / sum(weights)
        for i, w in enumerate(weights):
            s.add("bench/f%03d/file%04d.bin" % (i % 23, i), os.urandom(max(1, int(w * unit))))
        scenarios.append(s)

    for s in scenarios:
        s.build()


main()

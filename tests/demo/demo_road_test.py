#!/usr/bin/env python3
"""The demo's road as a test: demo_road_test.py BUILD

Generates a small sample release with a stale installation, runs
scripts/demo.sh on them headless (its own release and installation options,
no set-up, no build), and checks from outside: every published file installed
with its digest, no package left, the server chosen in the window remembered,
the game started with the chosen server's command line, the launcher ended
after its window closed.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.abspath(sys.argv[1])
# Row 4 of the sample zone list: "Bramble" (zone 2, server 22, port 7104),
# which updates from update-server ids 2 and 1.
SERVER_ROW = 4

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what)
    if not condition:
        failures.append(what)


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def installed(install, key):
    """The installed file of a published path; Windows names match without
    regard to case."""
    folder = install
    for part in key.replace("\\", "/").split("/"):
        names = os.listdir(folder) if os.path.isdir(folder) else []
        folder = os.path.join(folder, next((n for n in names if n.lower() == part.lower()), part))
    return folder


def update_hosts():
    header = os.path.join(BUILD, "launcher", "update", "generated", "server_hosts.h")
    with open(header) as f:
        return dict(re.findall(r'#define BREVANIX_UPDATE_HOST_([A-D]) L"([^"]*)"', f.read()))


def main():
    work = tempfile.mkdtemp(prefix="demo-road-")
    os.chmod(work, 0o755)  # nginx's workers read the release from here
    try:
        tree, install, out = (os.path.join(work, name) for name in ("tree", "install", "out"))
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "update_engine", "make_update_server.py"), tree,
                        "--sample", "small", "--install", install], check=True)
        hosts = os.path.join(work, "hosts")
        os.makedirs(hosts)
        for host in "ABCD":
            os.symlink(os.path.join(tree, "www", host, "sample"), os.path.join(hosts, host))
        with open(os.path.join(tree, "stale.txt"), encoding="utf-8") as f:
            stale = f.read().splitlines()
        check(len(stale) > 5, "the installation is stale before the run (%d files)" % len(stale))
        # Names as Chinese publishers write them must be fetched too; the GBK
        # form of 誠 ends in the byte of "\".
        chinese = [key for key in stale if not key.isascii()]
        check(any("誠" in key for key in chinese) and any(" " in key for key in chinese),
              "files with Chinese names and blanks are stale before the run (%s)" % ", ".join(chinese))

        env = dict(os.environ, BREVANIX_BUILD_DIR=BUILD)
        run = subprocess.run(["bash", os.path.join(ROOT, "scripts", "demo.sh"), "--no-setup", "--no-build",
                              "--headless", "--release", hosts, "--install", install, "--out", out,
                              "--server", str(SERVER_ROW)],
                             env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=540)
        output = run.stdout.decode("utf-8", "replace")
        print(output)
        check(run.returncode == 0, "the demo ended with exit code 0 (it was %d)" % run.returncode)
        if run.returncode != 0 and os.path.isfile(os.path.join(out, "console.log")):
            with open(os.path.join(out, "console.log"), "rb") as f:
                print("the launcher run's console:\n" + f.read().decode("gbk", "replace"))

        # Every published file, with its digest; hashfile.ini is the digest
        # list itself, kept in the update folder.
        release = os.path.join(tree, "release", "sample")
        published = [os.path.relpath(os.path.join(d, n), release) for d, _, names in os.walk(release) for n in names]
        wrong = [p for p in published if p != "hashfile.ini" and
                 (not os.path.isfile(installed(install, p)) or md5(installed(install, p)) != md5(os.path.join(release, p)))]
        check(not wrong, "every published file installed with its digest (%d files; wrong: %s)"
              % (len(published) - 1, ", ".join(wrong[:5]) or "none"))
        packages = [os.path.join(d, n) for d, _, names in os.walk(install) for n in names if n.lower().endswith(".7z")]
        check(not packages, "no .7z left (%s)" % (", ".join(packages[:5]) or "none"))

        with open(os.path.join(install, "local.ini"), "rb") as f:
            local = f.read().decode("ascii", "replace")
        check("LastServerId=22" in local, "the server chosen in the window is remembered in local.ini")

        ports = update_hosts()
        game = installed(install, "System/Pelmora.exe")
        windows_game = "Z:" + game.replace("/", "\\")
        expected = ("%s -updated -zone=Bramble -host=127.0.0.1:7104 -proxy=:-1 "
                    "-resurl0=http://%s/vokl_mini/r7\\ -resurl1=http://%s/vokl_mini/r7\\  "
                    % (windows_game, ports["D"], ports["C"]))
        record = os.path.join(os.path.dirname(game), "Pelmora.command_line.txt")
        raw = None
        if os.path.isfile(record):
            with open(record, encoding="utf-8") as f:
                raw = next((line[4:].rstrip("\n") for line in f if line.startswith("raw ")), None)
        check(raw == expected, "the game's recorded command line\n         got      %r\n         expected %r"
              % (raw, expected))

        result = {}
        if os.path.isfile(os.path.join(out, "result.txt")):
            with open(os.path.join(out, "result.txt"), encoding="utf-8") as f:
                result = dict(line.rstrip("\n").partition("=")[::2] for line in f)
        check(result.get("launcher_ended") == "yes", "every launcher process ended")
        log = os.path.join(install, "log", "AutoUpdate.log.1")
        closed = os.path.isfile(log) and b"CAutoUpdateDlg::OnNotifyClose called!" in open(log, "rb").read()
        check(closed, "the launcher's window closed itself after the game start (its log)")
        for name in ("idle.png", "done.png"):
            check(os.path.isfile(os.path.join(out, name)), "screenshot " + name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

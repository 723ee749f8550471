#!/usr/bin/env python3
"""What the demo's launcher run did, read from outside.

demo_report.py snapshot HOSTS INSTALL BEFORE.json
    the digests of the files that the release lists, as the installation
    holds them before the run
demo_report.py report HOSTS INSTALL BEFORE.json RESULT ACCESS_LOG SHOTS [PUBLISHED]
    prints the summary and checks the installation; exit code 1 when a check
    fails

HOSTS holds the document roots A, B, C and D of the update hosts; the files
listed are those of host A's digest list (hashfile.ini of its version) and
its resource list (UpgradeResList.ini). PUBLISHED, when given, is the folder
of the files as published, whose bytes every installed file must have.
RESULT is what launcher_demo wrote; ACCESS_LOG holds nginx's lines
"body_bytes_sent status range uri" (the uri last: it may hold blanks).
The lists are in code page 936, as publishers write them.
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

# The code page of the update lists.
LIST_ENCODING = "cp936"
# The download client reads at most 4096 bytes, then waits up to 10 ms: the
# rate that bounds one worker; the update downloads with ten.
WORKER_BYTES_PER_SECOND = 4096 / 0.010
WORKERS = 10


def md5_of(path):
    try:
        with open(path, "rb") as f:
            return hashlib.md5(f.read()).hexdigest()
    except OSError:
        return None


def local(install, key):
    """The installed file of a listed path; Windows matches names without
    regard to case, so the folders are looked up that way too."""
    folder = install
    parts = [p for p in re.split(r"[\\/]", key) if p]
    for part in parts:
        try:
            names = os.listdir(folder)
        except OSError:
            return os.path.join(folder, *parts[parts.index(part):])
        match = next((n for n in names if n == part), None) or next(
            (n for n in names if n.lower() == part.lower()), part)
        folder = os.path.join(folder, match)
    return folder


def unpack(package):
    """The one file inside a 7z package, as bytes."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["7zz", "e", "-y", "-bd", "-bso0", "-bsp0", "-o" + work, package], check=True)
        names = os.listdir(work)
        with open(os.path.join(work, names[0]), "rb") as f:
            return f.read()


def listed(hosts):
    """(update entries {key: digest}, resource paths, version, res version)."""
    base = os.path.join(hosts, "A", "vokl_mini", "exefile")
    with open(os.path.join(base, "current_version.xml"), encoding="utf-8", errors="replace") as f:
        text = f.read()
    version = re.search(r"<lastversionnum>(.*?)</lastversionnum>", text).group(1)
    res_version = re.search(r"<lastresversionnum>(.*?)</lastresversionnum>", text).group(1)
    entries = {}
    with open(os.path.join(base, version, "hashfile.ini"), encoding=LIST_ENCODING, errors="replace") as f:
        for line in f.read().splitlines():
            if "=" in line and not line.startswith("["):
                key, _, digest = line.partition("=")
                entries[key] = digest.strip().lower()
    resources = []
    if "UpgradeResList.ini" in entries:
        package = os.path.join(base, version, "UpgradeResList.ini")
        resources = [p for p in unpack(package).decode(LIST_ENCODING, "replace").splitlines() if p.strip()]
    return entries, resources, version, res_version


def snapshot(hosts, install, out):
    entries, resources, _, _ = listed(hosts)
    digests = {key: md5_of(local(install, key)) for key in list(entries) + resources}
    with open(out, "w") as f:
        json.dump(digests, f)


def read_result(path):
    result = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                result[key] = value
    except OSError:
        pass
    return result


def game_command_line(install):
    path = local(install, "System/Pelmora.command_line.txt")
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("raw "):
                    return line[4:].rstrip("\n")
    except OSError:
        pass
    return None


def fetched_bytes(access_log):
    """(bytes the launcher took in, bytes the servers sent, requests).

    Each download first asks for the whole file ("bytes=0-"); when the body
    did not come whole with that reply's first read, the launcher drops that
    connection and asks again for the exact range from the start. So a probe
    that a ranged request for the same file follows counts as sent but not as
    taken in."""
    taken = sent = requests = 0
    probes = {}  # uri -> body bytes of its probe, not yet followed up
    with open(access_log, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) < 4 or not parts[0].isdigit():
                continue
            body, ranges, uri = int(parts[0]), parts[2].strip('"'), parts[3]
            sent += body
            requests += 1
            if ranges in ("bytes=0-", "-", ""):
                taken += probes.pop(uri, 0)  # an earlier probe of it came whole
                probes[uri] = body
            else:
                probes.pop(uri, None)
                taken += body
    return taken + sum(probes.values()), sent, requests


def report(hosts, install, before_path, result_path, access_log, shots, published):
    entries, resources, _, _ = listed(hosts)
    with open(before_path) as f:
        before = json.load(f)
    result = read_result(result_path)
    problems = []

    # Every listed file as published: the digest list's digest, and the
    # published bytes where the published files are at hand.
    expected = {}
    for key, digest in entries.items():
        if digest:
            expected[key] = digest
    if published:
        for key in list(entries) + resources:
            digest = md5_of(local(published, key))
            if digest:
                expected[key] = digest
    updated = stale = 0
    for key in list(entries) + resources:
        now = md5_of(local(install, key))
        want = expected.get(key)
        if now is None:
            problems.append("missing after the update: " + key)
        elif want and now != want:
            problems.append("digest differs after the update: " + key)
        was_stale = before.get(key) is None or (want is not None and before.get(key) != want)
        stale += was_stale
        updated += was_stale and now is not None and (want is None or now == want)
    left = [os.path.join(d, n) for d, _, names in os.walk(install) for n in names if n.lower().endswith(".7z")]
    problems += ["package left behind: " + os.path.relpath(p, install) for p in left]

    fetched, sent, requests = fetched_bytes(access_log)

    command_line = game_command_line(install)
    if command_line is None:
        problems.append("the game was not started (no System/Pelmora.command_line.txt)")
    if result.get("launcher_ended") != "yes":
        problems.append("the launcher did not end")

    seconds = float(result.get("update_seconds", "0") or 0)
    bound = fetched / (WORKERS * WORKER_BYTES_PER_SECOND)
    mib = 1024 * 1024
    shot = lambda key: os.path.join(shots, result[key]) if result.get(key) else "(none taken)"
    print("")
    print("Brevanix demo: what happened")
    print("  files updated      %d of %d listed (%d were stale; %d update files, %d resource files)"
          % (updated, len(entries) + len(resources), stale, len(entries), len(resources)))
    print("  bytes fetched      %d (%.1f MiB) in %d requests; the servers sent %.1f MiB, with the first "
          "reply of each package, which the launcher drops" % (fetched, fetched / mib, requests, sent / mib))
    print("  time               %.1f s from the start-update press until the launcher ended "
          "(%d launcher start%s)" % (seconds, int(result.get("launcher_starts", "0") or 0),
                                     "" if result.get("launcher_starts") == "1" else "s"))
    print("                     bound of ten rate-limited workers for these bytes: %.1f s, ratio %.2f "
          "(goal at most 1.25)" % (bound, seconds / bound if bound else 0))
    print("  window answers     worst %s ms over %s WM_NULL sent every 10 ms during the update "
          "(goal under 100 ms)" % (result.get("worst_answer_ms", "?"), result.get("answers", "?")))
    print("  peak memory        working set %s MiB, private bytes %s MiB of the launcher "
          "(goal under 100 MiB)" % (result.get("peak_working_set_mib", "?"), result.get("peak_private_mib", "?")))
    print("  final status       %s" % (result.get("status_text") or "(none)"))
    print("  game command line  %s" % (command_line or "(the game was not started)"))
    print("  screenshots        idle: %s" % shot("idle_shot"))
    print("                     busy: %s" % shot("busy_shot"))
    print("                     done: %s" % shot("done_shot"))
    print("  server / button    chosen by %s, pressed by %s" % (result.get("server_click", "?"),
                                                                 result.get("start_click", "?")))
    if problems:
        print("  PROBLEMS")
        for problem in problems[:20]:
            print("    " + problem)
        return 1
    print("  checks             every listed file installed with its digest, no .7z left, "
          "the game started, the launcher ended")
    return 0


def main():
    if sys.argv[1] == "snapshot":
        snapshot(*sys.argv[2:5])
        return 0
    args = sys.argv[2:] + [""] * (8 - len(sys.argv[2:]))
    return report(*args[:7])


sys.exit(main())

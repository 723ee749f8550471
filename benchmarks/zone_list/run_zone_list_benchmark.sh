#!/usr/bin/env bash
# Reads a generated zone_info.xml of 5000 servers with the launcher's reader
# under Wine and with Python's xml.etree in the same run, and prints both:
# run_zone_list_benchmark.sh [x86_64 build folder].
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/common/host/servers.sh"
use_test_build "${1:-}"
require_built zone_list_benchmark zone_list_benchmark.exe
make_work_dir zone-list-bench
file=$work/zone_info.xml
rounds=20

python3 - "$file" <<'PY'
import sys
servers, zones = 5000, 50
out = ['<?xml version="1.0" encoding="utf-8"?>\n<ServerSection>\n<ZoneList>\n']
n = 0
for z in range(zones):
    out.append(f'<Zone id="{z + 1}" name="电信{z + 1}区">\n')
    for s in range(servers // zones):
        n += 1
        out.append(
            f'  <Server id="{s + 1}" name="服务器 {n} &amp; 测试">\n'
            f'    <UpdateServerId>1</UpdateServerId>\n    <UpdateServerId>2</UpdateServerId>\n'
            f'    <Ip>10.{n // 65536 % 256}.{n // 256 % 256}.{n % 256}</Ip>\n    <Port>{7000 + s}</Port>\n'
            f'    <DumpServerIP>dump{z}.example.net</DumpServerIP>\n    <DumpServerPort>21</DumpServerPort>\n'
            f'    <DumpCurrentDir>/dump/zone{z}/server{s}</DumpCurrentDir>\n  </Server>\n')
    out.append('</Zone>\n')
out.append('</ZoneList>\n</ServerSection>\n')
open(sys.argv[1], 'w', encoding='utf-8').write(''.join(out))
PY

ours=$(run_in_wine "$build/bin/zone_list_benchmark.exe" "$(windows_path "$file")" $rounds |
       tr -d '\r')
echo "file: $(stat -c %s "$file") bytes"
echo "$ours"

python3 - "$file" "$rounds" "$ours" <<'PY'
import sys, time
import xml.etree.ElementTree as ET
path, rounds, ours = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def records(root):
    out = []
    for zone in root.find('ZoneList').findall('Zone'):
        zid = zone.get('id', '')
        for s in zone.findall('Server'):
            out.append((zid, s.get('id', ''), s.get('name', ''),
                        [e.text for e in s.findall('UpdateServerId')],
                        s.findtext('Ip', ''), s.findtext('Port', ''), s.findtext('DumpServerIP', ''),
                        s.findtext('DumpServerPort', ''), s.findtext('DumpCurrentDir', '')))
    return out

best_parse = best_read = 1e30
for _ in range(rounds):
    t = time.perf_counter(); root = ET.parse(path).getroot(); best_parse = min(best_parse, time.perf_counter() - t)
    t = time.perf_counter(); n = len(records(ET.parse(path).getroot())); best_read = min(best_read, time.perf_counter() - t)
figures = dict(line.split(': ') for line in ours.splitlines() if ': ' in line)
read = float(figures['brevanix load+parse+records ms'])
print(f'python xml.etree parse ms: {best_parse * 1000:.3f}')
print(f'python xml.etree parse+records ms: {best_read * 1000:.3f} ({n} servers)')
print(f'brevanix records / python parse alone: {read / (best_parse * 1000):.2f} (goal below 1)')
PY

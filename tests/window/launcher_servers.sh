# Sourced by the launcher's end-to-end test and window benchmark, after
# tests/common/host/servers.sh: the update servers of releases of the
# update-engine trees (make_update_server.py) on the test build's update
# hosts, with a zone list on the zone-list hosts A and B.
#
#   start_launcher_servers HOSTS TREE SCENARIO [SCENARIO...]
#       HOSTS: the test build's four update hosts "127.0.0.1:PORT", separated
#       by ","; serves TREE/www/{A,B,C,D}/SCENARIO on them (the first
#       SCENARIO). The document roots are the links $work/serve/{A,B,C,D}:
#       pointing them at another SCENARIO of the list serves that release
#       from the next request on, on the same ports. Each SCENARIO's folder on
#       each host holds the file "served_release" with the SCENARIO's name,
#       so that a client sees which release is served. The game packages of
#       the "trickle" tree are sent at 32 bytes a second, far below the
#       downloads' low-speed limit. With the "creep" tree among the
#       SCENARIOs, its game package of data/sub/deep/c.bin is answered by a
#       server that creeps forward (loopback_http_server.py --creep 100,
#       behind nginx, which passes its short bodies on as they come): every
#       request gets 200 with the package's full length, but 100 bytes more
#       of it than the request before, and the connection closes; that
#       server logs each request line to $work/creep.log. Every request is
#       logged to $work/access.log as its address, status and body bytes
#       sent.
# The zone list has two zones; server "Aster" (zone 1, id 11) updates from
# ids 1 and 2, server "Birch" (zone 2, id 21) from id 2.

start_launcher_servers() {
  local hosts=$1 tree=$2 host list sha1 scenario
  shift 2
  local scenarios=("$@")
  local ports=()
  IFS=, read -r -a host_list <<<"$hosts"
  for host in "${host_list[@]}"; do
    case $host in
      127.0.0.1:[0-9]*) ports+=("${host#127.0.0.1:}") ;;
      *) echo "the test build's update hosts must be 127.0.0.1:PORT, not $host" >&2; return 1 ;;
    esac
  done
  for scenario in "${scenarios[@]}"; do
    for host in A B C D; do
      mkdir -p "$tree/www/$host/$scenario"
      printf '%s' "$scenario" >"$tree/www/$host/$scenario/served_release"
    done
    for host in A B; do
      list=$tree/www/$host/$scenario/vokl_mini/serverlist
      mkdir -p "$list"
      cat >"$list/zone_info.xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<ServerSection><ZoneList>
<Zone id="1" name="North"><Server id="11" name="Aster"><UpdateServerId>1</UpdateServerId><UpdateServerId>2</UpdateServerId><Ip>127.0.0.1</Ip><Port>7101</Port><DumpServerIP>127.0.0.1</DumpServerIP><DumpServerPort>21</DumpServerPort><DumpCurrentDir>/dump</DumpCurrentDir></Server></Zone>
<Zone id="2" name="South"><Server id="21" name="Birch"><UpdateServerId>2</UpdateServerId><Ip>127.0.0.1</Ip><Port>7102</Port><DumpServerIP>127.0.0.1</DumpServerIP><DumpServerPort>21</DumpServerPort><DumpCurrentDir>/dump</DumpCurrentDir></Server></Zone>
</ZoneList></ServerSection>
XML
      sha1=$(sha1sum "$list/zone_info.xml" | cut -d' ' -f1 | tr a-f A-F)
      printf '<?xml version="1.0"?>\r\n<sha1>%s</sha1>\r\n' "$sha1" >"$list/zone_info_sha1.xml"
    done
  done
  mkdir -p "$work/serve"
  for host in A B C D; do ln -sfn "$tree/www/$host/${scenarios[0]}" "$work/serve/$host"; done
  # nginx follows a root's link at each request; the trickle and the creep
  # go by the folder that the link points to.
  local locations=(--location '~ ^/vokl_mini/exefile/[^/]+/data/ { if ($realpath_root ~ "/trickle$") { limit_rate 32; } }')
  if [[ " ${scenarios[*]} " == *" creep "* ]]; then
    start_loopback_http_server "$tree/www/A/creep" "$work/creep.log" --creep 100
    locations+=(--location "= /vokl_mini/exefile/v2/data/sub/deep/c.bin { proxy_buffering off; if (\$realpath_root ~ \"/creep\$\") { proxy_pass http://127.0.0.1:$loopback_http_port; } }")
  fi
  start_nginx --access-log "$work/access.log" '$request_uri $status $body_bytes_sent' "${locations[@]}" \
    "${ports[0]}" "$work/serve/A" "${ports[1]}" "$work/serve/B" \
    "${ports[2]}" "$work/serve/C" "${ports[3]}" "$work/serve/D"
}

# A launcher installation in FOLDER: temp\Brevanix.exe with its resource
# library from the build, the stand-in game (unless the second argument is
# "nogame"), and local.ini naming "Aster" as the server used last.
make_launcher_installation() {
  local folder=$1
  mkdir -p "$folder/temp" "$folder/System"
  cp "$build/bin/Brevanix.exe" "$build/bin/Brevanix.dll" "$folder/temp/"
  [ "${2:-}" = nogame ] || cp "$build/bin/System/Pelmora.exe" "$folder/System/"
  printf '[ServerSection]\r\nLastZoneId=1\r\nLastServerId=11\r\n' >"$folder/local.ini"
}

# The download client's peers on loopback, for scripts that source
# tests/common/host/servers.sh and then this file:
#   start_peers [nginx-only]
# starts nginx serving $work/www (access log $work/access.log) and, unless
# nginx-only, tinyproxy, and exports for the programs that use them
# NET_PEER_NGINX_PORT, NET_PEER_PROXY_PORT (0 when nginx-only) and NET_PEER_DIR.
start_peers() {
  local ports
  read -r -a ports <<<"$(free_ports 2)"
  # /slow/ sends a burst, then waits about a second: a client with a shorter
  # receive time-out has to resume with a range.
  start_nginx --access-log "$work/access.log" '$status "$http_range" $request_uri' \
    --location '/slow/ { limit_rate 16k; }' "${ports[0]}" "$work/www"
  export NET_PEER_NGINX_PORT=${ports[0]}
  export NET_PEER_PROXY_PORT=0
  if [ "${1:-}" != nginx-only ]; then
    start_tinyproxy "${ports[1]}"
    NET_PEER_PROXY_PORT=${ports[1]}
  fi
  export NET_PEER_DIR=$work
}

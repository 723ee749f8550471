#!/usr/bin/env bash
# Starts nginx (serving DIR/www) and tinyproxy on free loopback ports, both in
# the foreground of background jobs, and writes their pids and ports into DIR:
#   start_peers.sh DIR [nginx-only]
# DIR/env then holds NET_PEER_NGINX_PORT, NET_PEER_PROXY_PORT and NET_PEER_DIR
# for the programs that use them; stop_peers.sh DIR stops both.
set -euo pipefail
dir=$1
mode=${2:-}
mkdir -p "$dir/www" "$dir/temp"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {
  for _ in $(seq 100); do
    if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()' "$1" 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  echo "peer on port $1 did not start" >&2
  return 1
}

nginx_port=$(free_port)
cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log;
events { worker_connections 256; }
http {
  log_format ranges '\$status "\$http_range" \$request_uri';
  access_log $dir/access.log ranges;
  client_body_temp_path $dir/temp;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $dir/www;
    # Sends a burst, then waits about a second: a client with a shorter
    # receive time-out has to resume with a range.
    location /slow/ { limit_rate 16k; }
  }
}
CONF
setsid nginx -p "$dir" -c "$dir/nginx.conf" </dev/null >/dev/null 2>&1 &
echo $! >"$dir/nginx.job"
wait_port "$nginx_port"

proxy_port=0
if [ "$mode" != nginx-only ]; then
  proxy_port=$(free_port)
  cat >"$dir/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 60
MaxClients 50
Allow 127.0.0.1
LogLevel Error
LogFile "$dir/tinyproxy.log"
DisableViaHeader Yes
CONF
  setsid tinyproxy -d -c "$dir/tinyproxy.conf" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/tinyproxy.job"
  wait_port "$proxy_port"
fi

cat >"$dir/env" <<ENV
export NET_PEER_NGINX_PORT=$nginx_port
export NET_PEER_PROXY_PORT=$proxy_port
export NET_PEER_DIR=$dir
ENV

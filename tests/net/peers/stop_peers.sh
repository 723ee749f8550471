#!/usr/bin/env bash
# Stops the peers that start_peers.sh started in DIR.
dir=$1
for job in nginx tinyproxy; do
  if [ -f "$dir/$job.job" ]; then
    kill "$(cat "$dir/$job.job")" 2>/dev/null || true
    rm -f "$dir/$job.job"
  fi
done

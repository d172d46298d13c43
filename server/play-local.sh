#!/usr/bin/env bash
# make play: the game with a score server of its own on a free loopback port, stopped when the game exits.
# Usage: server/play-local.sh BUILD_DIR [brontel options]. With --server among the options the game talks to
# that server and none is started. BRONTEL_SERVER_DATA picks where the local server keeps its scores.
set -euo pipefail

build="$1"
shift
for arg in "$@"; do
  case "$arg" in
    --server | --server=*) exec "$build/brontel" "$@" ;;
  esac
done

data="${BRONTEL_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/brontel/server}"
scratch="$(mktemp -d)"
"$build/server/brontel-server" --port 0 --data-dir "$data" --address-file "$scratch/address" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_server EXIT

for _ in $(seq 200); do
  [ -s "$scratch/address" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "play: the local score server did not start; playing without one" >&2
    exec "$build/brontel" "$@"
  fi
  sleep 0.05
done
if [ ! -s "$scratch/address" ]; then
  echo "play: the local score server did not answer within 10 s; playing without one" >&2
  stop_server
  trap - EXIT
  exec "$build/brontel" "$@"
fi

status=0
"$build/brontel" --server "$(cat "$scratch/address")" "$@" || status=$?
exit "$status"

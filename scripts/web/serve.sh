#!/usr/bin/env bash
# `make serve-web`: the browser build on a loopback port, with a score server of its own beside it (scores under
# ~/.local/share/brontel/web-server). Ctrl+C stops both.
#   BRONTEL_WEB_PORT  the page's port (default 8000; 0 picks a free one)
#   BRONTEL_SERVER    a brontel-server executable (default build/dev/server/brontel-server; none: no server)
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=${BRONTEL_WEB_BUILD:-build/web}
PORT=${BRONTEL_WEB_PORT:-8000}
SERVER=${BRONTEL_SERVER:-build/dev/server/brontel-server}
[ -f "$OUT/index.html" ] || { echo "serve-web: no $OUT/index.html; run 'make web' first" >&2; exit 1; }
tmp=$(mktemp -d)
spid=""
wpid=""
trap 'kill $spid $wpid 2>/dev/null; rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
query=""
if [ -x "$SERVER" ]; then
    "$SERVER" --port 0 --address-file "$tmp/address" \
        --data-dir "${XDG_DATA_HOME:-$HOME/.local/share}/brontel/web-server" &
    spid=$!
    for _ in $(seq 100); do [ -s "$tmp/address" ] && break; sleep 0.1; done
    [ -s "$tmp/address" ] && query="?server=$(cat "$tmp/address")"
else
    echo "serve-web: no score server ($SERVER not built): scores stay on the page"
fi
python3 scripts/web/serve.py "$OUT" "$PORT" --query "$query" &
wpid=$!
wait "$wpid"

#!/usr/bin/env bash
# The browser step of `make test`: builds the web version (scripts/web/build.sh), serves it and a score server
# on loopback, and plays it in headless Chromium (tests/web/run.js). Screenshots go to build/web-test/.
# Skips, saying why, only when the toolchain or the browser cannot be installed.
#   BRONTEL_NATIVE_BUILD  the native build whose assets and score server are used (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/../.."
NATIVE=${BRONTEL_NATIVE_BUILD:-build/dev}
SERVER=$NATIVE/server/brontel-server
OUT=build/web-test
HARNESS=build/web-harness
start=$SECONDS

skip() {
    echo "web tests: SKIPPED: $1"
    exit 0
}

rc=0
BRONTEL_WEB_ASSETS=${BRONTEL_WEB_ASSETS:-$PWD/$NATIVE/assets} bash scripts/web/build.sh || rc=$?
[ $rc -eq 3 ] && skip "the emscripten toolchain could not be installed"
[ $rc -eq 0 ] || exit $rc
built=$SECONDS

# Debian's Chromium (no browser download) and puppeteer-core to drive it.
CHROMIUM=${BRONTEL_CHROMIUM:-$(command -v chromium || true)}
if [ -z "$CHROMIUM" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive timeout 900 $sudo apt-get install -y -qq --no-install-recommends chromium ||
        skip "Debian's chromium could not be installed"
    CHROMIUM=$(command -v chromium) || skip "no chromium after installing it"
fi
command -v node >/dev/null || skip "no Node.js"
mkdir -p "$HARNESS"
if ! cmp -s tests/web/package.json "$HARNESS/package.json" || [ ! -d "$HARNESS/node_modules/puppeteer-core" ]; then
    cp tests/web/package.json "$HARNESS/package.json"
    (cd "$HARNESS" && timeout 300 npm install --no-audit --no-fund --loglevel=error) ||
        skip "puppeteer-core could not be installed from npm"
fi
[ -x "$SERVER" ] || { echo "web tests: no score server at $SERVER (build the native tree first)" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
# The page and the score server on different ports: the report crosses origins as it would on a real site.
"$SERVER" --port 0 --address-file "$tmp/address" --data-dir "$tmp/scores" --verbose >"$tmp/server.log" 2>&1 &
pids+=($!)
python3 scripts/web/serve.py build/web 0 --port-file "$tmp/port" >"$tmp/serve.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/address" ] && [ -s "$tmp/port" ] && break; sleep 0.1; done
[ -s "$tmp/address" ] && [ -s "$tmp/port" ] || { echo "web tests: the servers did not start" >&2; cat "$tmp"/*.log >&2; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
rc=0
NODE_PATH=$PWD/$HARNESS/node_modules BRONTEL_CHROMIUM=$CHROMIUM timeout 900 node tests/web/run.js \
    --page "http://127.0.0.1:$(cat "$tmp/port")/index.html?autoplay&dt=0.016666667&server=$(cat "$tmp/address")" \
    --server-log "$tmp/server.log" --out "$OUT" || rc=$?
cp "$tmp/server.log" "$OUT/server.log" 2>/dev/null || true
echo "web tests: build $((built - start)) s, browser run $((SECONDS - built)) s"
[ $rc -eq 0 ] && echo "web tests: passed" || echo "web tests: FAILED"
exit $rc

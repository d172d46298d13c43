#!/usr/bin/env bash
# `make web`: the game for the browser in build/web (index.html, index.js, index.wasm, index.data with the
# assets), from the libraries scripts/web/deps.sh caches and the generated assets of a native build.
#   BRONTEL_WEB_ASSETS  the native build's generated assets (default build/dev/assets)
#   BRONTEL_WEB_BUILD   the build folder (default build/web)
#   JOBS                parallel compile jobs (default 3)
# Exit status 3: the toolchain could not be installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/web/env.sh
JOBS=${JOBS:-3}
ASSETS=${BRONTEL_WEB_ASSETS:-$PWD/build/dev/assets}
OUT=${BRONTEL_WEB_BUILD:-build/web}

JOBS=$JOBS bash scripts/web/deps.sh
if [ ! -d "$ASSETS" ]; then
    echo "web build: no generated assets in $ASSETS (build the native 'assets' target first)" >&2
    exit 1
fi
start=$SECONDS
emcmake cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DBRONTEL_WERROR=ON \
    -DBRONTEL_WEB_PREFIX="$WEB_PREFIX" -DBRONTEL_WEB_ASSETS="$ASSETS" >"$OUT.configure.log" 2>&1 ||
    { cat "$OUT.configure.log" >&2; exit 1; }
cmake --build "$OUT" -j "$JOBS" --target brontel
echo "web build: $OUT/index.html in $((SECONDS - start)) s; download (gzipped):"
for f in index.html index.js index.wasm index.data; do
    printf '  %-11s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$OUT/$f")" "$(gzip -c "$OUT/$f" | wc -c)"
done

#!/usr/bin/env bash
# Every header of the engine, the game and the app compiles on its own. The precompiled headers of the usual
# build hide a missing include, and the builds without them (make fuzz) then fail.
# Usage: headers_alone.sh SOURCE_DIR COMPILER [FLAGS...]
set -uo pipefail
if [ "${1:-}" = --one ]; then
  shift
  header="${*: -1}"
  printf '#include "%s"\n' "$header" | "${@:1:$#-1}" -fsyntax-only -x c++ - 2>&1 ||
    { echo "^ $header does not compile on its own"; exit 1; }
  exit 0
fi
cd "$1" || exit 1
shift
# The browser backend's headers need emscripten's.
find engine game app -name '*.h' -not -path 'engine/backends/web/*' -print0 | sort -z |
  xargs -0 -n 1 -P 2 bash "$0" --one "$@"

# Sourced by the web scripts: where the browser build's libraries live and how emscripten is run here.
# BRONTEL_WEB_DEPS overrides the cache folder; a new recipe version gets a folder of its own.
WEB_RECIPE_VERSION=r1-em3.1.6
WEB_DEPS=${BRONTEL_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/brontel/web-deps/$WEB_RECIPE_VERSION}
WEB_PREFIX=$WEB_DEPS/prefix
# Node 20 from outside Debian does not search Debian's module folder: emcc's -O2 passes need acorn from there.
export NODE_PATH=/usr/share/nodejs
# Debian's emscripten cache is read-only and frozen; system libraries (libc++ with exceptions and so on) are
# built once into ours. An empty EM_FROZEN_CACHE means false.
export EM_CACHE=$WEB_DEPS/emcache
export EM_FROZEN_CACHE=

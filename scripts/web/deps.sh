#!/usr/bin/env bash
# Builds the browser build's libraries (WebAssembly, single-threaded) from Debian's source packages with
# Debian's emscripten, into a cache outside the clone (scripts/web/env.sh says where). A finished cache is
# reused as it is; delete it, or raise WEB_RECIPE_VERSION, to build again.
#   JOBS=N  parallel compile jobs (default 3)
# Exit status 3: the toolchain could not be installed (the caller may skip the browser tests).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=env.sh
. "$HERE/env.sh"
JOBS=${JOBS:-3}
STAMP=$WEB_DEPS/done.stamp

# --- toolchain and tools from Debian's archive
install_tools() {
    local need=() p sudo=""
    for p in emscripten cmake ninja-build dpkg-dev tcl; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    local sources=/etc/apt/sources.list.d/debian.sources
    local srcs=0
    [ -f "$STAMP" ] || { grep -q 'deb-src' "$sources" 2>/dev/null || grep -qs '^deb-src' /etc/apt/sources.list || srcs=1; }
    [ ${#need[@]} -eq 0 ] && [ $srcs -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    if [ $srcs -eq 1 ]; then
        [ -f "$sources" ] || { echo "web deps: no $sources to add deb-src to" >&2; return 1; }
        $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
    fi
    echo "web deps: installing ${need[*]:-} (and source lists)"
    timeout 600 $sudo apt-get update -qq || return 1
    [ ${#need[@]} -eq 0 ] || timeout 900 $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" || return 1
}
install_tools || { echo "web deps: the emscripten toolchain could not be installed" >&2; exit 3; }

if [ -f "$STAMP" ]; then
    echo "web deps: cached in $WEB_DEPS"
    exit 0
fi

SRC=$WEB_DEPS/src
BUILD=$WEB_DEPS/build
LOGS=$WEB_DEPS/logs
mkdir -p "$WEB_PREFIX" "$SRC" "$BUILD" "$LOGS"
[ -f "$EM_CACHE/sysroot_install.stamp" ] || { mkdir -p "$EM_CACHE"; cp -a /usr/share/emscripten/cache/. "$EM_CACHE/"; }

start=$SECONDS
step() {
    local name=$1 s=$SECONDS
    shift
    "$@" >"$LOGS/$name.log" 2>&1 || {
        echo "web deps: $name FAILED (see $LOGS/$name.log)" >&2
        tail -n 20 "$LOGS/$name.log" >&2
        exit 1
    }
    echo "web deps: $name $((SECONDS - s)) s"
}

# apt-get source, falling back to older versions when the newest one's files are missing (some
# bookworm-security source packages answer 404 on the mirror).
fetch_src() {
    local pkg=$1 dir=$2
    [ -d "$SRC/$dir" ] && return 0
    (
        cd "$SRC"
        timeout 300 apt-get source -qq "$pkg" && [ -d "$dir" ] && return 0
        for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -rV | uniq); do
            timeout 300 apt-get source -qq "$pkg=$v" && [ -d "$dir" ] && return 0
        done
        return 1
    )
}

cm() { # cm NAME SRCDIR [cmake options...]
    local name=$1 src=$2
    shift 2
    rm -rf "$BUILD/$name"
    mkdir -p "$BUILD/$name"
    (
        cd "$BUILD/$name"
        emcmake cmake -G Ninja "$SRC/$src" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" \
            -DCMAKE_PREFIX_PATH="$WEB_PREFIX" -DCMAKE_FIND_ROOT_PATH="$WEB_PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"
        ninja -j"$JOBS" && ninja install
    )
}

step sources bash -c "$(declare -f fetch_src); SRC='$SRC'; set -e
  fetch_src libsdl2 libsdl2-2.26.5+dfsg
  fetch_src libsdl2-image libsdl2-image-2.6.3+dfsg
  fetch_src libsdl2-mixer libsdl2-mixer-2.6.2+dfsg
  fetch_src libsdl2-ttf libsdl2-ttf-2.20.1+dfsg
  fetch_src freetype freetype-2.12.1+dfsg
  fetch_src zlib zlib-1.2.13.dfsg
  fetch_src libpng1.6 libpng1.6-1.6.39
  fetch_src sqlite3 sqlite3-3.40.1
  fetch_src pugixml pugixml-1.13
  fetch_src nlohmann-json3 nlohmann-json3-3.11.2"

# SDL2: WebGL video, Web Audio, touch/mouse/keyboard. Its ~320 configure checks (an emcc link each, minutes) are
# fed from the saved results (regenerate them when SDL2's version changes).
step sdl2 cm sdl2 libsdl2-2.26.5+dfsg -C "$HERE/sdl2-emscripten-checks.cmake" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
# zlib: Debian's dfsg tarball lacks the win32 resource its CMakeLists wants, so its configure script it is.
rm -rf "$BUILD/zlib"
cp -a "$SRC/zlib-1.2.13.dfsg" "$BUILD/zlib"
step zlib bash -c "cd '$BUILD/zlib' && CFLAGS=-O2 emconfigure ./configure --static --prefix='$WEB_PREFIX' \
    && emmake make -j$JOBS libz.a && emmake make install"
step libpng cm libpng libpng1.6-1.6.39 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
step freetype cm freetype freetype-2.12.1+dfsg -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# PNG through the bundled stb_image (the installed config still asks for libpng, built above).
step sdl2_image cm sdl2_image libsdl2-image-2.6.3+dfsg -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_SVG=OFF
# MP3 through the bundled dr_mp3.
step sdl2_mixer cm sdl2_mixer libsdl2-mixer-2.6.2+dfsg -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
step sdl2_ttf cm sdl2_ttf libsdl2-ttf-2.20.1+dfsg -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
step pugixml cm pugixml pugixml-1.13 -DPUGIXML_BUILD_TESTS=OFF
step nlohmann_json cm nlohmann_json nlohmann-json3-3.11.2 -DJSON_BuildTests=OFF -DJSON_Install=ON
# SQLite: Debian's source is the full tree; the amalgamation is made natively (tclsh), then compiled by emcc.
rm -rf "$BUILD/sqlite"
mkdir -p "$BUILD/sqlite"
step sqlite_amalgamation bash -c "cd '$BUILD/sqlite' && '$SRC/sqlite3-3.40.1/configure' --disable-tcl && make sqlite3.c"
step sqlite bash -c "cd '$BUILD/sqlite' && emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 && emar rcs '$WEB_PREFIX/lib/libsqlite3.a' sqlite3.o \
    && cp sqlite3.h sqlite3ext.h '$WEB_PREFIX/include/'"
# The build trees and sources are not needed once installed.
rm -rf "$BUILD" "$SRC"
touch "$STAMP"
echo "web deps: built in $((SECONDS - start)) s into $WEB_DEPS"

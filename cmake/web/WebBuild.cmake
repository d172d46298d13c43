# The game for the browser: WebAssembly + WebGL 1 through emscripten (configure with emcmake; `make web` does).
# Its libraries come from scripts/web/deps.sh, its generated art from a native build: both are given here.
set(BRONTEL_WEB_PREFIX "" CACHE PATH "Where scripts/web/deps.sh installed the browser build's libraries")
set(BRONTEL_WEB_ASSETS "" CACHE PATH "The generated assets of a native build, packed beside the page")
if(NOT BRONTEL_WEB_PREFIX OR NOT EXISTS "${BRONTEL_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "BRONTEL_WEB_PREFIX must name the folder scripts/web/deps.sh built (run `make web`)")
endif()
if(NOT BRONTEL_WEB_ASSETS OR NOT EXISTS "${BRONTEL_WEB_ASSETS}")
  message(FATAL_ERROR "BRONTEL_WEB_ASSETS must name a native build's generated assets (build/dev/assets)")
endif()
list(APPEND CMAKE_PREFIX_PATH "${BRONTEL_WEB_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${BRONTEL_WEB_PREFIX}")

# The game's guards throw, as natively.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(Threads REQUIRED)
# Ours, not emscripten's own SDL2 port (which it would download).
set(SDL2_DIR "${BRONTEL_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
# SDL2_image decodes JPEG with its bundled stb_image; its installed config still asks for libjpeg.
add_library(JPEG::JPEG INTERFACE IMPORTED)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
# Static SDL2_* packages export only their -static targets.
foreach(lib SDL2_mixer SDL2_image SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
# CLI11 is header-only: Debian's copy, seen through a folder of its own so that no other native header is.
set(BRONTEL_WEB_CLI11 "${CMAKE_BINARY_DIR}/cli11-include")
file(MAKE_DIRECTORY "${BRONTEL_WEB_CLI11}")
file(CREATE_LINK /usr/include/CLI "${BRONTEL_WEB_CLI11}/CLI" SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${BRONTEL_WEB_CLI11}")

set(BRONTEL_CONFIG_JSON "${CMAKE_BINARY_DIR}/assets/data/config.json")
add_subdirectory(engine)
add_subdirectory(game)
target_link_libraries(game PRIVATE CLI11::CLI11)
add_subdirectory(app)

# index.html, index.js, index.wasm and index.data (the assets) in the build folder.
set(WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set_target_properties(brontel PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_link_options(brontel PRIVATE
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sFETCH=1 -lidbfs.js -sENVIRONMENT=web -sMINIFY_HTML=0
  # JavaScript helpers SDL's Web Audio needs, in a response file since CMake would mangle their `$`.
  "@${CMAKE_SOURCE_DIR}/cmake/web/sdl2-link.rsp"
  "--shell-file=${WEB_DIR}/shell.html"
  "--pre-js=${CMAKE_SOURCE_DIR}/engine/backends/web/web-pre.js"
  # Generated art first, then this build's stage configuration, then the authored files and the font.
  "--preload-file=${BRONTEL_WEB_ASSETS}@/assets/built"
  "--preload-file=${CMAKE_BINARY_DIR}/assets@/assets/own"
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets/authored"
  "--preload-file=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/assets/fonts/DejaVuSans.ttf")
set_property(TARGET brontel APPEND PROPERTY LINK_DEPENDS "${WEB_DIR}/shell.html"
  "${CMAKE_SOURCE_DIR}/engine/backends/web/web-pre.js")

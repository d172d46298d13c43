# Thin wrapper over CMake presets. Each target does its own set-up (packages, configure).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
ARGS ?=
SERVER_ARGS ?=

.PHONY: play server test bench bench-all balance bootstrap build contact-sheet clean fuzz web serve-web

bootstrap:
	@bash scripts/bootstrap

build: bootstrap
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# Opens the game window (540x960 by default). Pass options with ARGS="--demo". A score server of its own runs
# beside it on a free loopback port (scores under ~/.local/share/brontel/server) unless ARGS name --server.
play: bootstrap
	cmake --preset dev > /dev/null
	cmake --build --preset dev -j $(JOBS) --target brontel brontel-server
	@bash server/play-local.sh build/dev $(ARGS)

# The score server in the foreground on port 8080, the game's default address. Options: SERVER_ARGS="--port 9000".
server: bootstrap
	cmake --preset dev > /dev/null
	cmake --build --preset dev -j $(JOBS) --target brontel-server
	./build/dev/server/brontel-server --data-dir "$${XDG_DATA_HOME:-$$HOME/.local/share}/brontel/server" $(SERVER_ARGS)

# Unit, scenario and integration tests, then the unit and scenario tests under ASan/UBSan.
test: bootstrap
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)
	JOBS=$(JOBS) bash tests/web/run.sh
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset asan-pools -j $(JOBS)

# The game for the browser in build/web: Debian's emscripten, the libraries built once from Debian's sources into
# ~/.cache/brontel/web-deps, the art from the dev build's asset generator.
web: bootstrap
	cmake --preset dev > /dev/null
	cmake --build --preset dev -j $(JOBS) --target assets brontel-server
	JOBS=$(JOBS) bash scripts/web/build.sh

# Serves build/web on a loopback port (BRONTEL_WEB_PORT, default 8000; the address is printed) with a score
# server beside it.
serve-web:
	@bash scripts/web/serve.sh

# Every fuzz harness (tests/fuzz/) built with clang's libFuzzer and run for FUZZ_SECONDS each (default 30);
# FUZZ_ONLY="layout plist" for some. Prints executions and crashes per harness.
fuzz: bootstrap
	@JOBS=$(JOBS) bash tests/fuzz/run.sh

# One table of the performance figures (stage runs headless and on the desktop, sprites against SDL_Renderer,
# the contact visit), medians of 3 runs; BENCH_ARGS="--repeat 5" for more. bench-all also runs every
# benchmark program on its own (the server load run among them).
BENCH_ARGS ?=
bench: bootstrap
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	build/release/bench/bench_table $(BENCH_ARGS)

bench-all: bench
	@set -e; for b in build/release/bench/*_bench; do echo "== $$b"; "$$b"; done

# The autoplay pilot plays every stage (release build); writes docs/balance.md and docs/balance/stage_NN.png.
balance: bootstrap
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target brontel balance
	build/release/tools/balance/balance --brontel build/release/brontel --jobs $(JOBS) --out docs

contact-sheet: build
	cmake --build --preset dev --target contact_sheet

clean:
	rm -rf build

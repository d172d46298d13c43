#!/usr/bin/env bash
# make fuzz: builds every harness with clang's libFuzzer (address and undefined sanitizers) in build/fuzz and
# fuzzes each for FUZZ_SECONDS (default 30) from its seeds and found inputs. Prints executions and crashes per
# harness; a crashing input is written to build/fuzz/found/<harness>/ (copy it to tests/fuzz/found/<harness>/
# once fixed, so the smoke test keeps it). FUZZ_ONLY="layout plist" fuzzes only those. Exits 1 on any crash.
set -euo pipefail
cd "$(dirname "$0")/../.."
SECONDS_EACH="${FUZZ_SECONDS:-30}"
JOBS="${JOBS:-$(nproc)}"
BUILD=build/fuzz

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "fuzz: installing clang and its fuzzer runtime"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null ||
    $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi

# The art comes from the dev build when there is one: generating it again under the sanitizers is slow.
PREBUILT=()
[ -f build/dev/assets/common.plist ] && PREBUILT=(-DBRONTEL_PREBUILT_ASSETS="$PWD/build/dev/assets")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBRONTEL_FUZZ=ON -DBRONTEL_WERROR=OFF -DBRONTEL_BENCH=OFF -DBRONTEL_INTEGRATION_TESTS=OFF -DBRONTEL_PCH=OFF \
  "${PREBUILT[@]}" >/dev/null

harnesses=(${FUZZ_ONLY:-$(cd "$BUILD/fuzz" && ls *.seeds | sed 's/\.seeds$//')})
targets=()
for h in "${harnesses[@]}"; do targets+=("${h}_fuzz"); done
[ ${#PREBUILT[@]} -eq 0 ] && targets+=(assets)
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
printf '%-16s %14s %8s\n' harness executions crashes
for h in "${harnesses[@]}"; do
  work="$BUILD/corpus/$h"
  found="$BUILD/found/$h"
  mkdir -p "$work" "$found"
  # The seeds into the working corpus (kept between runs, so each run starts where the last one ended).
  ext=""
  while IFS= read -r seed; do
    [ -z "$seed" ] && continue
    case "$seed" in
      --ext=*) ext="${seed#--ext=}"; continue ;;
    esac
    if [ -d "$seed" ]; then
      find "$seed" -maxdepth 1 -type f -name "*${ext}" -exec cp -n {} "$work/" \;
    elif [ -f "$seed" ]; then
      cp -n "$seed" "$work/"
    fi
  done < "$BUILD/fuzz/$h.seeds"
  log="$BUILD/fuzz/$h.log"
  touch "$BUILD/fuzz/$h.start"
  rc=0
  "$BUILD/tests/fuzz/${h}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$found/" "$work" >"$log" 2>&1 || rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(find "$found" -type f -newer "$BUILD/fuzz/$h.start" | wc -l)
  [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes=1
  printf '%-16s %14s %8s\n' "$h" "$execs" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    echo "  see $log and $found/"
  fi
done
exit "$failed"

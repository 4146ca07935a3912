#!/usr/bin/env bash
# The project's test command: sets everything up, builds every
# configuration and runs every test.
#   native    portable core and tools, optimised, all native tests
#   asan      AddressSanitizer + UndefinedBehaviorSanitizer, all native tests
#   tsan      ThreadSanitizer, the suites labelled "threads"
#   fuzz      clang + libFuzzer, each target briefly on its seed corpus
#   windows   mingw-w64 cross build, optimised for size like the shipped
#             stub, every test under Wine
# Set QF_CONFIGS to run a subset, e.g. QF_CONFIGS="native windows".
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export QF_CACHE=${QF_CACHE:-$ROOT/.cache}
JOBS=${JOBS:-$(nproc)}
CONFIGS=${QF_CONFIGS:-native asan tsan fuzz windows}

bash scripts/setup.sh

passed=0
failed=0
failed_configs=()

log() { printf '\n=== %s ===\n' "$*"; }

configure() {  # configure NAME CMAKE_ARGS...
  local name=$1
  shift
  cmake -S . -B "build/$name" -G Ninja -DQF_CACHE_DIR="$QF_CACHE" "$@" >"build/$name.configure.log" 2>&1 ||
    { cat "build/$name.configure.log"; return 1; }
}

build() {  # build NAME CMAKE_ARGS...
  configure "$@"
  cmake --build "build/$1" -j"$JOBS"
}

# Builds only the test suites with a label (each suite's target has the
# test's name), which saves compiling the rest under a slow sanitizer.
build_labelled() {  # build_labelled NAME LABEL CMAKE_ARGS...
  local name=$1 label=$2
  shift 2
  configure "$name" "$@"
  local targets
  targets=$(ctest --test-dir "build/$name" -N -L "$label" | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*/\1/p')
  # shellcheck disable=SC2086
  cmake --build "build/$name" -j"$JOBS" --target $targets
}

run_ctest() {  # run_ctest NAME [CTEST_ARGS...]
  local name=$1
  shift
  local out=build/$name.ctest.log
  local status=0
  ctest --test-dir "build/$name" --output-on-failure -j1 "$@" 2>&1 | tee "$out" || status=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n1 || true)
  if [ -n "$line" ]; then
    local total fails
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fails=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
  fi
  [ $status = 0 ] || failed_configs+=("$name")
}

start_wine() {
  export WINEPREFIX=$QF_CACHE/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # A persistent server, with Wine's own services started here and detached
  # from our output: otherwise they inherit the pipe of the first test and
  # CTest waits for them forever.
  (wineserver -p && wine cmd /c exit) </dev/null >/dev/null 2>&1 || true
}
stop_wine() { wineserver -k 2>/dev/null || true; }

mkdir -p build
for config in $CONFIGS; do
  case $config in
    native)
      log "native build"
      build native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_BUILD_BENCH=ON
      run_ctest native ;;
    asan)
      log "native build with AddressSanitizer and UndefinedBehaviorSanitizer"
      build asan -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=address,undefined
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan ;;
    tsan)
      log "native build with ThreadSanitizer (threaded suites)"
      build_labelled tsan threads -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_SANITIZE=thread
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest tsan -L threads ;;
    fuzz)
      log "libFuzzer targets"
      build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
      run_ctest fuzz -L fuzz ;;
    windows)
      log "Windows build under Wine"
      build windows -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
      start_wine
      run_ctest windows
      stop_wine ;;
    *) echo "unknown configuration: $config" >&2; exit 2 ;;
  esac
done

echo
if [ ${#failed_configs[@]} -gt 0 ]; then
  echo "failing configurations: ${failed_configs[*]}"
  echo "$passed passed, $failed failed"
  exit 1
fi
echo "$passed passed, $failed failed"

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: Linux, Windows
# (cross-built, run under Wine), Linux again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer,
# and each fuzz target for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/setup.sh

# Every build treats a warning in the project's own code as an error.
configure() {  # <build dir> <cmake arguments...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_WERROR=ON "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}
mkdir -p build

# Runs ctest in a build directory and adds its count to the total.
total=0
run_ctest() {  # <build dir> <ctest arguments...>
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") | tee "$dir.ctest.log"
  local ran
  ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir.ctest.log" | tail -n 1)
  total=$((total + ${ran:-0}))
}

# The Windows run: a test program that failed without printing a single test
# case did not start (seen on a loaded machine: Wine ends it within a few
# milliseconds, before its first case); each such program is named and
# started once more. A program that ran a case and failed is a failure.
run_windows_ctest() {
  local dir=build/win code=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs") | tee "$dir.ctest.log" || code=$?
  local ran
  ran=$(sed -n 's/.* tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$dir.ctest.log" | tail -n 1)
  if [ "$code" -ne 0 ]; then
    local failed=() retry=() name
    mapfile -t failed < <(sed -n 's/^[0-9]*://p' "$dir/Testing/Temporary/LastTestsFailed.log")
    for name in "${failed[@]}"; do
      # The program's output in this run, from ctest's log of every test.
      if awk -v test="$name" '
           $1 ~ /^[0-9]+\/[0-9]+$/ && $2 == "Test:" && $3 == test { inside = 1; next }
           inside && /^<end of output>/ { exit }
           inside && /^\[ RUN      \]/ { found = 1 }
           END { exit found ? 0 : 1 }' "$dir/Testing/Temporary/LastTest.log"; then
        echo "FAILED under Wine: $name"
        return 1
      fi
      retry+=("$name")
    done
    for name in "${retry[@]}"; do
      echo "== Started again (printed no test case): $name"
      (cd "$dir" && ctest --output-on-failure -R "^${name}\$") | tee -a "$dir.ctest.log" ||
        { echo "FAILED under Wine on its second start: $name"; return 1; }
    done
    ran=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$dir.ctest.log" | head -n 1)
  fi
  total=$((total + ${ran:-0}))
}

echo "== Linux"
configure build/linux -DQZ_BUILD_BENCH=ON
ninja -C build/linux -j"$jobs"
run_ctest build/linux

echo "== Windows (under Wine)"
export WINEDEBUG=-all
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine" wineboot --init > /dev/null 2>&1 || true   # make the Wine prefix once, before tests race for it
configure build/win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
ninja -C build/win -j"$jobs"
run_windows_ctest

echo "== Linux with AddressSanitizer and UndefinedBehaviorSanitizer"
configure build/asan -DQZ_SANITIZE=address,undefined
ninja -C build/asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
run_ctest build/asan

echo "== Concurrency tests with ThreadSanitizer"
configure build/tsan -DQZ_SANITIZE=thread
ninja -C build/tsan -j"$jobs"
export TSAN_OPTIONS=halt_on_error=1
run_ctest build/tsan -L concurrency

if [ -f fuzz/CMakeLists.txt ]; then
  # Each target from its seed corpus for QZ_FUZZ_SECONDS (20) seconds, side by side.
  echo "== Fuzz targets, ${QZ_FUZZ_SECONDS:-20} s each"
  configure build/fuzz -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  ninja -C build/fuzz -j"$jobs"
  QZ_FUZZ_SECONDS=${QZ_FUZZ_SECONDS:-20} ninja -C build/fuzz -j"$jobs" -k 0 fuzz_run
fi

echo "all targets: $total passed, 0 failed"

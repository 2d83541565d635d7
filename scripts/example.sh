#!/usr/bin/env bash
# Builds the library and runs the example acquisition on the built-in
# simulated device Dev1. Arguments go to the example, for instance
#   scripts/example.sh --channels Dev1/ai0:3 --rate 10000 --samples 2000 --csv out.csv --trace trace.txt
# The tracing tool is put beside the library of the example's own build, so
# that --trace can write a readable trace of every call.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_TESTS=OFF > /dev/null
# QZ_JOBS limits the build's parallel jobs (default: ninja's own choice).
ninja -C build/example ${QZ_JOBS:+-j "$QZ_JOBS"} acquire continuous QzPeekrLog
cp build/example/bin/peekr/* build/example/bin/
build/example/bin/acquire "$@"

#!/usr/bin/env bash
# Builds the library and runs the example acquisition on the built-in
# simulated device.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_BUILD_TESTS=OFF > /dev/null
ninja -C build/example acquire
build/example/bin/acquire

#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test both targets.
set -euo pipefail

packages=(cmake ninja-build g++ python3 googletest libgtest-dev libbenchmark-dev
          g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
          clang libclang-rt-14-dev unicode-data)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

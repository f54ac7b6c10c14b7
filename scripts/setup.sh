#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what tessara needs on Debian (only the packages missing), then
# configures and builds. Usage: scripts/setup.sh [build-dir] [extra cmake args]
# TESSARA_CIBLES="tessara traceur" builds only those targets (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(g++ cmake make pkg-config qt6-base-dev qt6-svg-dev libxcb1-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
         xvfb xauth fonts-liberation fontconfig dpkg-dev file
         pybind11-dev python3-dev python3-numpy python3-pytest python3-yaml python3-setuptools
         python3-numba)
source scripts/paquets.sh
installe_manquants "${paquets[@]}"

build="${1:-build}"
shift || true
mkdir -p "$build"
# CI exports TESSARA_WERROR=ON: its builds treat warnings as errors.
werror=()
[ -z "${TESSARA_WERROR:-}" ] || werror=(-DTESSARA_WERROR="$TESSARA_WERROR")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" "$@" > "$build/cmake.log" 2>&1 || { cat "$build/cmake.log"; exit 1; }
if [ -n "${TESSARA_CIBLES:-}" ]; then
  read -ra cibles <<< "$TESSARA_CIBLES"
  cmake --build "$build" -j "$(nproc)" --target "${cibles[@]}"
else
  cmake --build "$build" -j "$(nproc)"
fi

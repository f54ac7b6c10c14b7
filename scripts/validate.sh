#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The statistical validation against theory (docs/validation.md).
#   scripts/validate.sh           the full suite; rewrites docs/validation.md and docs/validation/*.png
#   scripts/validate.sh --quick   fewer replicates (CI): prints the table, status 1 when a check fails
# Builds what it needs in build/ (configured by scripts/setup.sh when absent).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/paquets.sh
if [ "${1:-}" = "--quick" ]; then
  installe_manquants python3-numpy
else
  installe_manquants python3-numpy python3-matplotlib
fi
[ -f build/CMakeCache.txt ] || scripts/setup.sh build
cmake --build build -j "$(nproc)" --target tessara_validation _tessara > /dev/null

if [ "${1:-}" = "--quick" ]; then
  exec /usr/bin/python3 scripts/validate.py --quick --build build
fi
exec /usr/bin/python3 scripts/validate.py --build build --doc docs/validation.md

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI, after scripts/test.sh (which leaves build/ configured and built): the
# rules kept by tools, each step timed: the licence identifiers, flake8 on
# the Python module and the experiment tool, clang-tidy on the core, the
# documentation site with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/paquets.sh
installe_manquants flake8

etape() {
  local debut=$SECONDS
  "$@"
  echo "ci-outils: $* ($((SECONDS - debut)) s)"
}
etape scripts/spdx.sh
etape flake8 src/python/tessara tools/sweep scripts/cycles.py docs/conf.py setup.py src/python/construction.py
etape scripts/tidy.sh build
etape scripts/docs.sh build

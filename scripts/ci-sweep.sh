#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The experiment tool's tests on the real engines: installs GNU parallel,
# Slurm (with munge), pytest and matplotlib where missing, builds, and runs
# the sweep tests, which fail rather than skip when an engine is missing.
#   scripts/ci-sweep.sh                               builds build/, runs CTest's label sweep
#   TESSARA_BIN=path/to/tessara scripts/ci-sweep.sh   the tests alone, with that tessara (and
#                                                     the tessara-sweep-run built beside it)
#   scripts/ci-sweep.sh --engines                     installs the engines only (CI then runs the
#                                                     tests once, within scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# The Slurm test starts a cluster of its own (own key, socket and ports),
# whatever services the packages may have started. chattr (e2fsprogs) makes a
# directory unwritable even for root.
source scripts/paquets.sh
installe_manquants parallel slurm-wlm munge python3 python3-pytest python3-matplotlib e2fsprogs
[ "${1:-}" != "--engines" ] || exit 0

if [ -n "${TESSARA_BIN:-}" ]; then
  TESSARA_BIN=$(realpath "$TESSARA_BIN") TESSARA_SWEEP_REQUIRE_ENGINES=1 \
    /usr/bin/python3 -m pytest -q -rs -p no:cacheprovider tests/sweep
  exit
fi
scripts/setup.sh build
cd build
TESSARA_SWEEP_REQUIRE_ENGINES=1 ctest -L sweep --output-on-failure

#!/usr/bin/env bash
# The experiment tool's tests on the real engines: installs GNU parallel,
# Slurm (with munge), pytest and matplotlib where missing, builds, and runs
# the sweep tests, which fail rather than skip when an engine is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Slurm test starts a cluster of its own (own key, socket and ports),
# whatever services the packages may have started.
source scripts/paquets.sh
installe_manquants parallel slurm-wlm munge python3 python3-pytest python3-matplotlib

scripts/setup.sh build
cd build
TESSARA_SWEEP_REQUIRE_ENGINES=1 ctest -L sweep --output-on-failure

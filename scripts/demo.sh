#!/usr/bin/env bash
# Sets everything up, builds, and runs the bit-count optimiser example headless
# in runs/demo/, where its files stay.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
mkdir -p runs/demo
cp examples/optimiseur_bits.tso runs/demo/
cd runs/demo
touch tessara.mem   # the run log is only written when it exists
../../build/src/tessara optimiseur_bits.tso
echo
echo "Results in runs/demo/: optimiseur_bits.tsd (curve data), tessara.mem / tessara.sgn (run log)."
echo "Re-plot the curves with: build/src/traceur runs/demo/optimiseur_bits.tsd"

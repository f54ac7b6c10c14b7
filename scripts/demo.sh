#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds the program only (scripts/test.sh builds the
# tests), and runs the bit-count optimiser example headless in runs/demo/,
# where its files stay.
set -euo pipefail
cd "$(dirname "$0")/.."
TESSARA_CIBLES=tessara scripts/setup.sh build
mkdir -p runs/demo
cp examples/optimiseur_bits.tso runs/demo/
cd runs/demo
touch tessara.mem   # the run log is written only when it exists
../../build/src/tessara optimiseur_bits.tso
echo
echo "year  best  mean   (first and last lines of runs/demo/optimiseur_bits.tsd)"
head -n 1 optimiseur_bits.tsd | cut -f1-3
tail -n 1 optimiseur_bits.tsd | cut -f1-3
echo
echo "Files in runs/demo/: optimiseur_bits.tsd (curve data), tessara.mem and tessara.sgn (run log)."
echo "Re-plot the curves: cmake --build build --target traceur && build/src/traceur runs/demo/optimiseur_bits.tsd"
echo "Watch it live:      set niveau_affichage to 5 in runs/demo/optimiseur_bits.tso and run again."

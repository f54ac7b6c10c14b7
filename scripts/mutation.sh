#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Mutation test of parameter files: COUNT deterministic mutants of the
# examples (values at and past every bound, extremes, swapped, duplicated or
# dropped lines, stray bytes) run through a sanitizer build of tessara. Each
# must end by itself (exit 0, or 1 with its fatal error on stderr) within the
# time limit, with no sanitizer report.
#   scripts/mutation.sh [build-dir (default build-asan)] [count (default 300)]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
nombre="${2:-300}"
racine="$PWD"
cmake --build "$build" -j "$(nproc)" --target tessara mutants > /dev/null

dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT
"$build/tests/mutants" "$dossier" "$nombre" examples/*.tso

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$racine/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset DISPLAY WAYLAND_DISPLAY
echecs=0 ; fins=0 ; refus=0
for m in "$dossier"/m*.tso; do
  run="$dossier/run_$(basename "$m" .tso)"
  mkdir "$run"
  cp "$m" "$run/run.tso"
  : > "$run/tessara.mem"
  statut=0
  (cd "$run" && timeout 120 "$racine/$build/src/tessara" run.tso > sortie.txt 2> erreurs.txt) || statut=$?
  probleme=""
  if grep -qE "Sanitizer|runtime error:" "$run/erreurs.txt"; then
    probleme="sanitizer report"
  elif [ "$statut" -eq 124 ]; then
    probleme="no end within 120 s"
  elif [ "$statut" -eq 1 ]; then
    grep -q "erreur fatale" "$run/erreurs.txt" || probleme="status 1 without a fatal error on stderr"
    refus=$((refus + 1))
  elif [ "$statut" -ne 0 ]; then
    probleme="exit status $statut"
  else
    fins=$((fins + 1))
  fi
  if [ -n "$probleme" ]; then
    echecs=$((echecs + 1))
    echo "mutation: $(basename "$m"): $probleme"
    sed 's/^/  | /' "$m" | head -60
    head -30 "$run/erreurs.txt" | sed 's/^/  ! /'
  fi
  rm -rf "$run"
done
echo "mutation: $nombre mutants, $fins complete runs, $refus fatal errors, $echecs failures"
[ "$echecs" -eq 0 ]

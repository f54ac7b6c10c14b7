#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A windowed continuous run against the same run headless, under Xvfb:
# scenario 3, 1 500 years, population cap 1 000, fixed seed, at the example's
# display period (5) and at period 1. Runs alternate, three of each; prints the
# medians, the ratio windowed / headless, and the processor time the finished
# window uses while it waits one second (0 when it idles).
#   bench/fenetre.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-3}"
scripts/setup.sh build-bench-gui -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON -DTESSARA_GUI=ON -DTESSARA_TESTS=OFF \
  > /dev/null
tessara="$PWD/build-bench-gui/src/tessara"
fenetre="$PWD/build-bench-gui/bench/bench_fenetre"
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
cd "$travail"

variante() { # name display-level period
  sed -e "s/^niveau_affichage .*/niveau_affichage $2/" -e "s/^aff_periode .*/aff_periode $3/" \
      -e "s/^nb_periodes_de_vie .*/nb_periodes_de_vie 1500/" -e "s/^taille_max_population .*/taille_max_population 1000/" \
      -e "s/^photo_periode .*/photo_periode 0/" "$OLDPWD/examples/scenario3_echange.tso" > "$1.tso"
}
mediane() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
secondes() { local t0 t1; t0=$(date +%s.%N); "$@" > /dev/null 2>&1; t1=$(date +%s.%N); awk "BEGIN {print $t1 - $t0}"; }

printf '%-8s %12s %12s %8s %20s\n' periode "sans (s)" "fenetre (s)" ratio "CPU a l'arret (s/s)"
for periode in 5 1; do
  variante sans 0 "$periode"
  variante fenetre 5 "$periode"
  : > sans.txt; : > fenetre.txt; : > repos.txt
  for _ in $(seq "$n"); do
    secondes "$tessara" sans.tso >> sans.txt
    xvfb-run -a -s "-screen 0 1280x1024x24" "$fenetre" fenetre.tso 2>/dev/null | tail -1 > mesure.txt
    cut -d' ' -f1 mesure.txt >> fenetre.txt
    cut -d' ' -f2 mesure.txt >> repos.txt
  done
  s=$(mediane < sans.txt); f=$(mediane < fenetre.txt); r=$(mediane < repos.txt)
  printf '%-8s %12.3f %12.3f %8.3f %20.3f\n' "$periode" "$s" "$f" "$(awk "BEGIN {print $f / $s}")" "$r"
done

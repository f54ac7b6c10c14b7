#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of bench/tessara_mesure side by side (e.g. before and after a
# change), alternating run by run, medians of ROUNDS runs, processor time.
#   bench/compare.sh OLD_tessara_mesure NEW_tessara_mesure [ROUNDS]   (default 3)
# Build an older commit's with:
#   git worktree add /tmp/old COMMIT && cmake -S /tmp/old -B /tmp/old/b -DCMAKE_BUILD_TYPE=Release \
#     -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF -DTESSARA_BENCH=ON && cmake --build /tmp/old/b --target tessara_mesure
# (copy bench/mesure.cpp and bench/CMakeLists.txt there first if that commit lacks them).
set -euo pipefail
cd "$(dirname "$0")/.."
avant=$1; apres=$2; tours="${3:-3}"

. bench/commun.sh
# label, example, population, group size (0: one group), years, warm-up years, figure
cas=(
  "bits_1000_g50 examples/optimiseur_bits.tso 1000 50 200 0 evaluations_per_s"
  "bits_1000_one examples/optimiseur_bits.tso 1000 0 200 0 evaluations_per_s"
  "bits_10000_g50 examples/optimiseur_bits.tso 10000 50 30 0 evaluations_per_s"
  "bits_10000_one examples/optimiseur_bits.tso 10000 0 5 0 evaluations_per_s"
  "scen3_1000 examples/scenario3_echange.tso 1000 40 200 10 individual_years_per_s"
  "scen3_10000 examples/scenario3_echange.tso 10000 40 20 10 individual_years_per_s"
  "scen3_100000 examples/scenario3_echange.tso 100000 40 3 10 individual_years_per_s"
)
for ((t = 1; t <= tours; t++)); do
  for c in "${cas[@]}"; do
    read -r nom exemple p g annees chauffe figure <<< "$c"
    [ "$g" -eq 0 ] && g=$((4 * p + 1))
    for b in avant apres; do
      bin=$avant; [ $b = apres ] && bin=$apres
      echo "$nom $b $("$bin" "$exemple" "$p" "$g" "$annees" "$chauffe" 2> /dev/null | champ "$figure")" >> "$resultats"
    done
  done
done
echo "| run | figure | old | new | new / old |"
echo "|---|---|---:|---:|---:|"
for c in "${cas[@]}"; do
  read -r nom _ _ _ _ _ figure <<< "$c"
  a=$(awk -v n="$nom" '$1 == n && $2 == "avant" {print $3}' "$resultats" | mediane)
  b=$(awk -v n="$nom" '$1 == n && $2 == "apres" {print $3}' "$resultats" | mediane)
  printf '| %s | %s | %.0f | %.0f | %.1f |\n' "$nom" "$figure" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print b / a}')"
done

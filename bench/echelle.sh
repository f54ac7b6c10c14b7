#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How the cost of a year grows with the population: scenario 3 (exchange,
# groups of 40) and the bit count optimiser (groups of 50, and one group
# holding everyone) at 1 000, 10 000 and 100 000 individuals. Each figure is
# the median of ROUNDS runs, the sizes alternating within a round; peak
# memory is the process's peak RSS (getrusage) divided by the population cap.
#   bench/echelle.sh [ROUNDS]                 (default 3)
#   MESURE=path/to/tessara_mesure bench/echelle.sh   measures another build
#   (with TESSARA=path/to/its/tessara for the runs as a user makes them)
# Last, scenario 3 as a user runs it: the whole tessara process (start,
# founders, every year, its files), cap 1 000 for 500 years against cap
# 100 000 for 20 years, processor time (user + system) per individual-year
# counted as cap x years, the two alternating within a round.
set -euo pipefail
cd "$(dirname "$0")/.."
tours="${1:-3}"
if [ -z "${MESURE:-}" ]; then
  scripts/setup.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF > /dev/null
  MESURE=build-bench/bench/tessara_mesure
fi
TESSARA=$(realpath "${TESSARA:-$(dirname "$MESURE")/../src/tessara}")

. bench/commun.sh
# name, example, group size (0: one group), then population:years pairs;
# 10 warm-up years let scenario 3 reach its cap first. At 100 000 the members
# are compacted every other year: an even number of years counts each
# compaction as often as a long run does.
cas=(
  "scenario3 examples/scenario3_echange.tso 40 10 1000:200 10000:20 100000:4"
  "bits50 examples/optimiseur_bits.tso 50 3 1000:200 10000:30 100000:4"
  "bits1 examples/optimiseur_bits.tso 0 3 1000:200 10000:30 100000:4"
)
for ((t = 1; t <= tours; t++)); do
  for c in "${cas[@]}"; do
    read -r nom exemple groupe chauffe tailles <<< "$c"
    for pa in $tailles; do
      p=${pa%%:*}; annees=${pa##*:}
      g=$groupe; [ "$g" -eq 0 ] && g=$((4 * p + 1))
      ligne=$("$MESURE" "$exemple" "$p" "$g" "$annees" "$chauffe" 2> /dev/null)
      echo "$nom $p $(champ individual_years_per_s <<< "$ligne") $(champ evaluations_per_s <<< "$ligne") $(champ rss_bytes_per_individual <<< "$ligne")" >> "$resultats"
    done
  done
done

# The user's runs: a copy of the example with its cap and year limit, in a
# directory of its own.
dossier=$(mktemp -d)
trap 'rm -rf "$dossier" "$resultats"' EXIT
for ((t = 1; t <= tours; t++)); do
  for pa in 1000:500 100000:20; do
    p=${pa%%:*}; annees=${pa##*:}
    echo "processus $p $(processus "$TESSARA" "$p" "$annees" "$dossier")" >> "$resultats"
  done
done

m() { awk -v n="$1" -v p="$2" -v c="$3" '$1 == n && $2 == p {print $c}' "$resultats" | mediane; }
echo
echo "Scaling, medians of $tours rounds ($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| scenario 3, groups of 40 | individual-years / s | cost per individual-year vs 1 000 | peak RSS / individual |"
echo "|---:|---:|---:|---:|"
base=$(m scenario3 1000 3)
for p in 1000 10000 100000; do
  v=$(m scenario3 $p 3)
  printf '| %s | %.0f | %.2f | %.0f B |\n' "$p" "$v" "$(awk -v a="$base" -v b="$v" 'BEGIN {print a / b}')" "$(m scenario3 $p 5)"
done
echo
echo "| bit count optimiser | evaluations / s, groups of 50 | evaluations / s, one group | one group vs groups of 50 (cost) | peak RSS / individual (one group) |"
echo "|---:|---:|---:|---:|---:|"
for p in 1000 10000 100000; do
  a=$(m bits50 $p 4); b=$(m bits1 $p 4)
  printf '| %s | %.0f | %.0f | %.2f | %.0f B |\n' "$p" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')" "$(m bits1 $p 5)"
done
echo
echo "| scenario 3 as a user runs it (whole process) | processor time per individual-year | vs cap 1 000 |"
echo "|---:|---:|---:|"
base=$(m processus 1000 3)
for pa in 1000:500 100000:20; do
  p=${pa%%:*}; annees=${pa##*:}
  v=$(m processus $p 3)
  printf '| cap %s, %s years | %.0f ns | %.2f |\n' "$p" "$annees" "$v" "$(awk -v a="$base" -v b="$v" 'BEGIN {print b / a}')"
done

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tessara's optimiser against GAlib on the same work: OneMax on 100 bits
# (examples/optimiseur_bits.tso: two-point crossover, flips at 5 per mille,
# parents chosen by rank) and GAlib's GASimpleGA (bench/onemax_galib.cpp:
# GA1DBinaryStringGenome, two-point crossover, flip mutation 0.005, the whole
# population replaced each generation, 3-way tournaments), at P = 1 000 and
# 10 000, in groups of 50 and in one group holding the whole population.
# GAlib runs as many evaluations (individuals born and scored) as tessara did
# in the same round. The programs alternate, round after round, so that a
# machine shared with other work slows both alike; medians are printed. Rates
# are in processor time of each process (less disturbed by other work).
#   bench/peers.sh [ROUNDS]              (default 5)
#   AVANT=path/to/tessara_mesure bench/peers.sh   adds another tessara build
#                                        (e.g. an older commit) to each round
# Installs the peer (Debian's libga-dev) itself: it is not part of the set-up.
set -euo pipefail
cd "$(dirname "$0")/.."
tours="${1:-5}"

if ! dpkg-query -W -f='${Status}' libga-dev 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "peers: installing libga-dev (GAlib)"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libga-dev > /dev/null
fi
scripts/setup.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF > /dev/null
g++ -std=c++17 -O3 -DNDEBUG -w bench/onemax_galib.cpp -lga -o build-bench/onemax_galib
tessara=build-bench/bench/tessara_mesure
galib=build-bench/onemax_galib
exemple=examples/optimiseur_bits.tso

. bench/commun.sh
# population, group size (0: one group), years of tessara
for cas in "1000 50 400" "1000 0 400" "10000 50 60" "10000 0 60"; do
  read -r p g annees <<< "$cas"
  taille=$g
  [ "$g" -eq 0 ] && taille=$((4 * p + 1)) # no split: one group all run long
  for ((t = 1; t <= tours; t++)); do
    ligne=$("$tessara" "$exemple" "$p" "$taille" "$annees" 2> /dev/null)
    e=$(champ evaluations <<< "$ligne")
    echo "$p $g tessara $(champ evaluations_per_s <<< "$ligne")" >> "$resultats"
    generations=$(( (e + p / 2) / p - 1 ))
    read -r ge _ gv _ <<< "$("$galib" "$p" "$generations" "$t")"
    echo "$p $g galib $gv" >> "$resultats"
    if [ -n "${AVANT:-}" ]; then
      echo "$p $g avant $("$AVANT" "$exemple" "$p" "$taille" "$annees" 2> /dev/null | champ evaluations_per_s)" >> "$resultats"
    fi
  done
done

echo
echo "OneMax, 100 bits: evaluations per second, medians of $tours alternating rounds ($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
if [ -n "${AVANT:-}" ]; then
  printf '| %-8s | %-11s | %15s | %15s | %15s | %14s | %14s |\n' P groups "tessara before" tessara GAlib "before / GAlib" "tessara / GAlib"
  printf '|---:|---|---:|---:|---:|---:|---:|\n'
else
  printf '| %-8s | %-11s | %15s | %15s | %14s |\n' P groups tessara GAlib "tessara / GAlib"
  printf '|---:|---|---:|---:|---:|\n'
fi
for cas in "1000 50" "1000 0" "10000 50" "10000 0"; do
  read -r p g <<< "$cas"
  groupes="of 50"
  [ "$g" -eq 0 ] && groupes="one group"
  m() { awk -v p="$p" -v g="$g" -v q="$1" '$1 == p && $2 == g && $3 == q {print $4}' "$resultats" | mediane; }
  t=$(m tessara); ga=$(m galib)
  if [ -n "${AVANT:-}" ]; then
    a=$(m avant)
    printf '| %-8s | %-11s | %15.0f | %15.0f | %15.0f | %14.2f | %14.2f |\n' "$p" "$groupes" "$a" "$t" "$ga" \
      "$(awk -v a="$a" -v b="$ga" 'BEGIN {print a / b}')" "$(awk -v a="$t" -v b="$ga" 'BEGIN {print a / b}')"
  else
    printf '| %-8s | %-11s | %15.0f | %15.0f | %14.2f |\n' "$p" "$groupes" "$t" "$ga" "$(awk -v a="$t" -v b="$ga" 'BEGIN {print a / b}')"
  fi
done

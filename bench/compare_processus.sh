#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of the `tessara` program side by side as a user runs them: the
# whole process (start, founders, every year, its files) on scenario 3 at
# cap 1 000 for 500 years and at cap 100 000 for 20 years, the builds
# alternating run by run; medians of ROUNDS runs of the processor time
# (user + system) per individual-year, counted as cap x years.
#   bench/compare_processus.sh OLD_tessara NEW_tessara [ROUNDS]   (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
avant=$(realpath "$1"); apres=$(realpath "$2"); tours="${3:-3}"

. bench/commun.sh
dossier=$(mktemp -d)
trap 'rm -rf "$dossier" "$resultats"' EXIT
for ((t = 1; t <= tours; t++)); do
  for pa in 1000:500 100000:20; do
    p=${pa%%:*}; annees=${pa##*:}
    for b in avant apres; do
      bin=$avant; [ $b = apres ] && bin=$apres
      echo "$b $p $(processus "$bin" "$p" "$annees" "$dossier")" >> "$resultats"
    done
  done
done

m() { awk -v b="$1" -v p="$2" '$1 == b && $2 == p {print $3}' "$resultats" | mediane; }
echo "Scenario 3 as a user runs it, medians of $tours alternating rounds ($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| run | old: ns per individual-year | new | new / old (time) |"
echo "|---|---:|---:|---:|"
for pa in 1000:500 100000:20; do
  p=${pa%%:*}; annees=${pa##*:}
  a=$(m avant "$p"); n=$(m apres "$p")
  printf '| cap %s, %s years | %.0f | %.0f | %.2f |\n' "$p" "$annees" "$a" "$n" "$(awk -v a="$a" -v n="$n" 'BEGIN {print n / a}')"
done

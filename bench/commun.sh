# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts (sourced).
# champ NAME: the value of NAME=value in a tessara_mesure line on stdin.
champ() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
# mediane: the median of the numbers on stdin, one a line.
mediane() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# processus TESSARA CAP YEARS DIR: scenario 3 as a user runs it, the whole
# process in DIR (a copy of the example with that cap and year limit), its
# processor time (user + system) in ns per individual-year (cap x years).
processus() {
  sed -e "s/^taille_max_population .*/taille_max_population $2/" -e "s/^nb_periodes_de_vie .*/nb_periodes_de_vie $3/" \
    examples/scenario3_echange.tso > "$4/run.tso"
  local secondes
  secondes=$(cd "$4" && TIMEFORMAT='%U %S' && { time "$1" run.tso > /dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
  awk -v s="$secondes" -v n="$2" -v a="$3" 'BEGIN {printf "%.1f", s * 1e9 / (n * a)}'
}
# A temporary file for a script's results, removed on exit.
resultats=$(mktemp)
trap 'rm -f "$resultats"' EXIT
# sweep_bench: for the sweep benchmarks, the tessara measured ($tessara:
# TESSARA_BIN, else build-sweep/ built without window or tests), the runner
# beside it ($helper), the tool ($tool), and WORK (given, or a temporary
# directory removed on exit with the results file).
sweep_bench() {
  if [ -z "${TESSARA_BIN:-}" ]; then
    scripts/setup.sh build-sweep -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF > /dev/null
    TESSARA_BIN=build-sweep/src/tessara
  fi
  tessara=$(realpath "$TESSARA_BIN")
  helper="$(dirname "$tessara")/tessara-sweep-run"
  tool="$PWD/tools/sweep/tessara-sweep"
  if [ -z "${WORK:-}" ]; then
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK" "$resultats"' EXIT
  fi
}

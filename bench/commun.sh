# Shared by the benchmark scripts (sourced).
# champ NAME: the value of NAME=value in a tessara_mesure line on stdin.
champ() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
# mediane: the median of the numbers on stdin, one a line.
mediane() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# A temporary file for a script's results, removed on exit.
resultats=$(mktemp)
trap 'rm -f "$resultats"' EXIT

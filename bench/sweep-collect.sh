#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory and time of `tessara-sweep collect` on RUNS x YEARS sweeps
# (default 1000 x 1000 and 10000 x 1000): ten combinations of the bit-count
# example, one curve line a year; the first run of each combination is run
# for real and its files are hard-linked into the other runs of the
# combination (collect reads them as it would real ones). Peak memory is the
# collect process's peak RSS (getrusage).
#   bench/sweep-collect.sh [RUNSxYEARS ...]          (default: 1000x1000 10000x1000)
#   BEFORE=REV bench/sweep-collect.sh 1000x1000      also collect with the tool of revision REV
#                                                    and check the three tables are the same bytes
#   TESSARA_BIN=path/to/tessara WORK=dir bench/sweep-collect.sh
# Without TESSARA_BIN it builds build-sweep/ (no window, no tests). WORK
# (default a temporary directory, removed) holds the experiments: the curve
# table alone is about 25 bytes per run and year.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
((${#sizes[@]})) || sizes=(1000x1000 10000x1000)
. bench/commun.sh
sweep_bench
if [ -n "${BEFORE:-}" ]; then
  mkdir -p "$WORK/before"
  git archive "$BEFORE" tools/sweep | tar -x -C "$WORK/before"
fi

# peak COMMAND...: runs it, prints "peak_kB seconds"
peak() {
  python3 -c 'import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, round(time.monotonic() - start, 1))' "$@"
}

rows=()
for size in "${sizes[@]}"; do
  runs=${size%x*}; years=${size#*x}
  exp="$WORK/collect-$size"
  rm -rf "$exp"
  printf 'base %s\nset nb_periodes_de_vie %d\nset sauve_periode 1\nvary taux_mutation 1 2 3 4 5 6 7 8 9 10\nreplicates %d\nseed 1\n' \
    "$PWD/examples/optimiseur_bits.tso" "$years" "$((runs / 10))" > "$WORK/collect-$size.exp"
  python3 "$tool" prepare "$WORK/collect-$size.exp" "$exp" --tessara "$tessara" > /dev/null
  per=$((runs / 10)); width=${#runs}; ((width >= 4)) || width=4
  for ((c = 0; c < 10; c++)); do
    "$helper" bench "$tessara" "$exp" "$(printf 'runs/%0*d' "$width" $((c * per + 1)))" > /dev/null
  done
  python3 - "$exp" "$per" "$width" <<'EOF'
import os, sys
exp, per, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
run = lambda i: os.path.join(exp, "runs", "%0*d" % (width, i))
for c in range(10):
    for r in range(2, per + 1):
        for name in ("run.tsd", "tessara.mem", "tessara.sgn", "sweep-started.json", "sweep-result.json"):
            os.link(os.path.join(run(c * per + 1), name), os.path.join(run(c * per + r), name))
EOF
  read -r kb seconds < <(peak python3 "$tool" collect "$exp" --tessara "$tessara")
  lines=$(($(wc -l < "$exp/results/curves.csv") - 1))
  mb=$(du -m "$exp/results/curves.csv" | cut -f1)
  row="| $runs x $years | $lines | $mb MB | $((kb / 1024)) MB | $seconds s |"
  if [ -n "${BEFORE:-}" ]; then
    mkdir -p "$exp/now" && cp "$exp"/results/{runs,curves,summary}.csv "$exp/now/"
    read -r kb_before seconds_before < <(peak python3 "$WORK/before/tools/sweep/tessara-sweep" collect "$exp")
    same=same; for t in runs curves summary; do cmp -s "$exp/now/$t.csv" "$exp/results/$t.csv" || same="DIFFERENT ($t.csv)"; done
    row="$row $((kb_before / 1024)) MB, $seconds_before s, tables $same |"
  fi
  rows+=("$row")
  echo "$row" >&2
  rm -rf "$exp"
done

echo
echo "tessara-sweep collect ($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
if [ -n "${BEFORE:-}" ]; then
  echo "| runs x years | curve lines | curves.csv | peak memory | time | collect of $BEFORE |"
  echo "|---|---:|---:|---:|---:|---|"
else
  echo "| runs x years | curve lines | curves.csv | peak memory | time |"
  echo "|---|---:|---:|---:|---:|"
fi
printf '%s\n' "${rows[@]}"

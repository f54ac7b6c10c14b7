#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What `tessara-sweep run` does beside GNU parallel, per run, at any size: the
# pass over the run directories before parallel (every run not started) and
# the one after it (every run done), measured as `tessara-sweep status` (the
# same reading of each run's directory) on an experiment of N one-year runs
# of the bit-count example; the done runs are one real run's files linked
# into every run directory. Also prepare's time per run. The per-run costs
# stay flat when nothing in the tool grows with the sweep.
#   bench/sweep-passes.sh [SIZE ...]           (default: 1000 10000 100000)
#   TESSARA_BIN=path/to/tessara bench/sweep-passes.sh 1000 100000
# WORK (default a temporary directory, removed) holds the experiments: about
# 20 kB of disk per run.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000)
. bench/commun.sh
sweep_bench

# seconds COMMAND...: its wall time (its output dropped; status 1, some run not done, is expected)
seconds() {
  python3 -c 'import subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
print(time.monotonic() - start)' "$@"
}
per_run() { awk -v s="$1" -v n="$2" 'BEGIN {printf "%.3f", s * 1000 / n}'; }

echo "| runs | prepare | pass before parallel (not started) | pass after parallel (done) |"
echo "|---:|---:|---:|---:|"
for n in "${sizes[@]}"; do
  exp="$WORK/passes-$n"
  rm -rf "$exp"
  printf 'base %s\nset nb_periodes_de_vie 1\nvary parametre1 0\nreplicates %d\nseed 1\n' \
    "$PWD/examples/optimiseur_bits.tso" "$n" > "$WORK/passes-$n.exp"
  prep=$(seconds python3 "$tool" prepare "$WORK/passes-$n.exp" "$exp" --max-runs "$n" --tessara "$tessara")
  before=$(seconds python3 "$tool" status "$exp")
  width=${#n}; ((width >= 4)) || width=4
  first="$exp/runs/$(printf '%0*d' "$width" 1)"
  "$helper" bench "$tessara" "$exp" "runs/$(printf '%0*d' "$width" 1)" > /dev/null
  python3 - "$exp" "$n" "$width" <<'EOF'
import os, shutil, sys
exp, n, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
run = lambda i: os.path.join(exp, "runs", "%0*d" % (width, i))
names = ("run.tsd", "tessara.mem", "tessara.sgn", "sweep-started.json", "sweep-result.json")
# A file takes at most 65 000 links: every 50 000 runs a copy is linked from.
for i in range(2, n + 1):
    source = run(1 + (i - 1) // 50000 * 50000)
    for name in names:
        if (i - 1) % 50000 == 0:
            shutil.copyfile(os.path.join(run(1), name), os.path.join(source, name))
        else:
            os.link(os.path.join(source, name), os.path.join(run(i), name))
EOF
  after=$(seconds python3 "$tool" status "$exp")
  python3 "$tool" status "$exp" > /dev/null || { echo "the linked runs are not done" >&2; exit 1; }
  printf '| %s | %s ms | %s ms | %s ms |\n' "$n" "$(per_run "$prep" "$n")" "$(per_run "$before" "$n")" \
    "$(per_run "$after" "$n")"
  rm -rf "$exp"
done
echo
echo "(per run; $(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What tessara-sweep adds to each run: N one-year runs of the bit-count
# example done by `tessara-sweep run` and by plain GNU parallel calling
# tessara directly in the same run directories, the two alternating ROUNDS
# times (each run directory emptied to its run.tso before each). The cost per
# run is (tool's wall time - plain's) / N, for each round; the table gives the
# medians and each round's cost, and the processor time (user + system, of
# every process of the sweep) that the tool adds per run, which other loads
# of the machine disturb less than the wall time.
#   bench/sweep-cost.sh [ROUNDS [SIZE ...]]       (default: 2 rounds of 1000 10000 100000)
#   TESSARA_BIN=path/to/tessara bench/sweep-cost.sh 3 1000 10000
# Without TESSARA_BIN it builds build-sweep/ (no window, no tests). JOBS
# (default 2) runs at a time; WORK (default a temporary directory, removed)
# holds the experiments: about 30 kB of disk per run.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-2}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000)
jobs="${JOBS:-2}"
command -v parallel > /dev/null || { echo "GNU parallel is needed (Debian package 'parallel')" >&2; exit 1; }
. bench/commun.sh
sweep_bench

# measure COMMAND...: runs it (its output dropped), prints "wall_seconds cpu_seconds"
measure() {
  python3 -c 'import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(time.monotonic() - start, r.ru_utime + r.ru_stime)' "$@"
}
# Every run directory back to its run.tso alone.
empty_runs() { find "$1/runs" -mindepth 2 ! -name run.tso -delete; }

for n in "${sizes[@]}"; do
  exp="$WORK/cost-$n"
  rm -rf "$exp"
  printf 'base %s\nset nb_periodes_de_vie 1\nvary parametre1 0\nreplicates %d\nseed 1\n' \
    "$PWD/examples/optimiseur_bits.tso" "$n" > "$WORK/cost-$n.exp"
  python3 "$tool" prepare "$WORK/cost-$n.exp" "$exp" --max-runs "$n" --tessara "$tessara" > /dev/null
  find "$exp/runs" -mindepth 1 -maxdepth 1 | sort > "$WORK/cost-$n.dirs"
  plain="cd {} && : > tessara.mem && exec $(printf %q "$tessara") run.tso > stdout.txt 2> stderr.txt"
  for ((r = 1; r <= rounds; r++)); do
    empty_runs "$exp"
    read -r tool_s tool_cpu < <(measure python3 "$tool" run "$exp" --jobs "$jobs" --tessara "$tessara")
    python3 "$tool" status "$exp" > /dev/null || { echo "tessara-sweep left runs not done" >&2; exit 1; }

    empty_runs "$exp"
    read -r plain_s plain_cpu < <(measure parallel --jobs "$jobs" "$plain" :::: "$WORK/cost-$n.dirs")
    made=$(find "$exp/runs" -name run.tsd | wc -l)
    [ "$made" -eq "$n" ] || { echo "plain GNU parallel made $made curve files of $n" >&2; exit 1; }
    cost=$(awk -v a="$tool_s" -v b="$plain_s" -v n="$n" 'BEGIN {print (a - b) * 1000 / n}')
    cpu=$(awk -v a="$tool_cpu" -v b="$plain_cpu" -v n="$n" 'BEGIN {print (a - b) * 1000 / n}')
    echo "$n $r $tool_s $plain_s $cost $cpu" | tee -a "$resultats" >&2
  done
  rm -rf "$exp"
done

m() { awk -v n="$1" -v c="$2" '$1 == n {print $c}' "$resultats" | mediane; }
echo
echo "tessara-sweep run against plain GNU parallel, one-year runs, $jobs jobs, medians of $rounds rounds" \
     "($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| runs | tessara-sweep | plain GNU parallel | ratio | cost per run | each round | processor time added per run |"
echo "|---:|---:|---:|---:|---:|---|---:|"
for n in "${sizes[@]}"; do
  t=$(m "$n" 3); p=$(m "$n" 4)
  rounds_text=$(awk -v n="$n" '$1 == n {printf "%s%.2f", sep, $5; sep = ", "}' "$resultats")
  printf '| %s | %.1f s | %.1f s | %.2f | %.2f ms | %s ms | %.2f ms |\n' "$n" "$t" "$p" \
    "$(awk -v a="$t" -v b="$p" 'BEGIN {print a / b}')" "$(m "$n" 5)" "$rounds_text" "$(m "$n" 6)"
done

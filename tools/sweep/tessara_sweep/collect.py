"""collect: the finished runs merged into tables, rows in run id order.

    results/runs.csv      one row per run that ended (done or failed)
    results/curves.csv    one row per run and recorded year (done runs)
    results/summary.csv   per combination, curve column and year: n, mean, sd
    results/timings.csv   where, how long and how much memory each run took
    results/collect.json  tessara version and binary, experiment file hash, date, engines

The first three depend only on what the runs computed, so the same
experiment gives the same bytes after any engine or any resume; what differs
from one execution to the next (times, hosts, the run log's end time) is in
timings.csv and collect.json.
"""

import csv
import datetime
import hashlib
import json
import math
import os
import sys
from fractions import Fraction

from . import layout, parameters, status, version

# The run log's end time differs between two executions of the same run.
LOG_TIME_FIELD = "time"


def _read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").splitlines()


def run_log(directory):
    """{header name: value} of the run's log line."""
    names = _read_lines(os.path.join(directory, "tessara.sgn"))[0].split("\t")
    values = _read_lines(os.path.join(directory, "tessara.mem"))[0].split("\t")
    return dict(zip(names, values))


def run_parameter_values(directory):
    with open(os.path.join(directory, layout.RUN_TSO), "rb") as f:
        return parameters.read_values(f.read())


def curve_names(directory, width):
    """Names of the curve file's columns, from the run's parameters.

    tessara.sgn gives their count (m1 .. m<width-1>); the run's parameter file
    says which statistics they are. Should the two disagree, the columns are
    named c1, c2, ... after the year.
    """
    names = parameters.curve_columns(run_parameter_values(directory))
    if len(names) == width:
        return names
    return ["year"] + ["c%d" % i for i in range(1, width)]


def read_curves(directory):
    rows = [line.split("\t") for line in _read_lines(os.path.join(directory, layout.RUN_TSD)) if line]
    if not rows:
        return [], []
    return curve_names(directory, len(rows[0])), rows


def _number(x):
    """Shortest text of a mean or deviation: exact integers without decimals."""
    if x == int(x):
        return str(int(x))
    return "%.6g" % float(x)


def _mean_sd(values):
    n = len(values)
    mean = Fraction(sum(values), n)
    if n < 2:
        return n, mean, None
    var = sum((Fraction(v) - mean) ** 2 for v in values) / (n - 1)
    return n, mean, math.sqrt(var)


def _sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def _write(path, header, rows):
    part = path + ".part"
    with open(part, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)
    os.replace(part, path)


def _runs_table(manifest, kept, states, logs):
    """runs.csv: the run log's fields under their own names, in the order of
    the first header; a varied key that the log also holds is not repeated."""
    varied = manifest.varied
    fields = []
    for log in logs.values():
        for name in log:
            if name not in fields and name != LOG_TIME_FIELD and name not in varied:
                fields.append(name)
    rows = []
    for r in kept:
        s = states[r.run_id]
        log = logs.get(r.run_id, {})
        rows.append([r.run_id, r.combination, r.replicate, r.seed] + [r.values[k] for k in varied]
                    + [s.name, s.result.get("exit_status", "")] + [log.get(f, "") for f in fields])
    return ["run_id", "combination", "replicate", "seed"] + varied + ["status", "exit_status"] + fields, rows


def _curves_table(manifest, done, wanted):
    """curves.csv, and the values of every (combination, column, year) over replicates."""
    per_run = {r.run_id: read_curves(manifest.run_path(r)) for r in done}
    columns = []
    for names, _ in per_run.values():
        for c in names[1:]:
            if c not in columns:
                columns.append(c)
    order = {c: i for i, c in enumerate(parameters.ALL_CURVE_COLUMNS)}
    columns.sort(key=lambda c: (order.get(c, len(order)), c))
    if wanted:
        columns = [c for c in columns if c in wanted]
    rows = []
    series = {}
    for r in done:
        names, lines = per_run[r.run_id]
        for line in lines:
            cells = dict(zip(names, line))
            year = int(cells["year"])
            rows.append([r.run_id, r.combination, r.replicate, year] + [cells.get(c, "") for c in columns])
            for c in columns:
                if c in cells:
                    series.setdefault((r.combination, c, year), []).append(int(cells[c]))
    return ["run_id", "combination", "replicate", "year"] + columns, rows, columns, series


def _summary_table(manifest, columns, series):
    combos = manifest.combinations()
    rows = []
    for (c, column, year) in sorted(series, key=lambda k: (k[0], columns.index(k[1]), k[2])):
        n, mean, sd = _mean_sd(series[(c, column, year)])
        rows.append([c] + [combos[c][k] for k in manifest.varied]
                    + [column, year, n, _number(mean), "" if sd is None else _number(sd)])
    return ["combination"] + manifest.varied + ["column", "year", "n", "mean", "sd"], rows


def _timings_and_sidecar(manifest, kept, done, states, logs):
    rows = []
    binaries = {}
    engines = set()
    for r in kept:
        res = states[r.run_id].result
        rows.append([r.run_id, res.get("engine", ""), res.get("host", ""), res.get("wall_seconds", ""),
                     res.get("max_rss_kb", ""), logs.get(r.run_id, {}).get(LOG_TIME_FIELD, "")])
        engines.add(res.get("engine", "?"))
        binary = res.get("tessara")
        if binary and binary not in binaries:
            binaries[binary] = _sha256(binary) if os.path.isfile(binary) else "missing"
    with open(manifest.path("experiment.txt"), "rb") as f:
        exp_hash = hashlib.sha256(f.read()).hexdigest()
    side = {
        "collected": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "experiment_sha256": exp_hash,
        "engines": sorted(engines),
        "tessara_version": version.tessara_version(),
        "tessara": [{"path": p, "sha256": h} for p, h in sorted(binaries.items())],
        "runs": len(manifest.runs), "done": len(done), "failed": len(kept) - len(done),
        "not_collected": len(manifest.runs) - len(kept),
    }
    return ["run_id", "engine", "host", "wall_seconds", "max_rss_kb", "end_time"], rows, side


def collect(manifest, out=sys.stdout):
    states = status.states(manifest)
    kept = [r for r in manifest.runs if states[r.run_id].name in (status.DONE, status.FAILED)]
    done = [r for r in kept if states[r.run_id].name == status.DONE]
    wanted = None
    if os.path.isfile(manifest.path("curves")):
        with open(manifest.path("curves")) as f:
            wanted = f.read().split() or None
    logs = {r.run_id: run_log(manifest.run_path(r)) for r in done}

    results = manifest.path("results")
    os.makedirs(results, exist_ok=True)
    _write(os.path.join(results, "runs.csv"), *_runs_table(manifest, kept, states, logs))
    header, rows, columns, series = _curves_table(manifest, done, wanted)
    _write(os.path.join(results, "curves.csv"), header, rows)
    _write(os.path.join(results, "summary.csv"), *_summary_table(manifest, columns, series))
    header, rows, side = _timings_and_sidecar(manifest, kept, done, states, logs)
    _write(os.path.join(results, "timings.csv"), header, rows)
    with open(os.path.join(results, "collect.json"), "w") as f:
        json.dump(side, f, indent=1, sort_keys=True)
        f.write("\n")

    missing = len(manifest.runs) - len(kept)
    print("collected %d done and %d failed runs into %s%s" % (len(done), len(kept) - len(done), results,
          "; %d runs not ended yet are left out" % missing if missing else ""), file=out)
    return 0

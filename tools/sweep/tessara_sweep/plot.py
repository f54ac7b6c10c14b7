# SPDX-License-Identifier: GPL-3.0-or-later
"""plot: the mean curve of one column per combination, with a band of one
standard deviation over replicates, from results/summary.csv.

The column is named by its name or its former name (`tessara --colonnes`),
and a summary written before the columns had one name (locus2 for the gene at
locus 2) reads as a new one: a name not in the table is looked up in the
program's columns of each combination.
"""

import csv
import os

from . import layout, program
from .errors import SweepError


def _first_runs(manifest, combinations):
    """The first run of each of these combinations."""
    for run in manifest.runs():
        if run.combination in combinations:
            combinations = combinations - {run.combination}
            yield run
        if not combinations:
            return


def _columns(manifest, tessara, run):
    try:
        return tessara.columns(manifest.run_path(run, layout.RUN_TSO))
    except program.Refused as e:
        raise SweepError("%s (give the tessara that ran it with --tessara)" % e)


def _by_names(manifest, tessara, rows, column):
    """The rows of the column, each combination's columns renamed from their
    former names, and the program's columns of the first combination."""
    chosen = []
    first = None
    combinations = {int(r["combination"]) for r in rows}
    for run in _first_runs(manifest, combinations):
        columns = _columns(manifest, tessara, run)
        first = first or columns
        rename = program.rename(columns)
        target = rename.get(column, column)
        chosen += [r for r in rows if int(r["combination"]) == run.combination
                   and rename.get(r["column"], r["column"]) == target]
    return chosen, first


def _label(manifest, tessara, rows, column, columns):
    """The column's name, with ' (hundredths)' when the program says it is in
    hundredths. The label only adorns the axis: without a program to ask, it
    is the column as given."""
    if columns is None:
        try:
            run = next(_first_runs(manifest, {int(rows[0]["combination"])}))
            columns = _columns(manifest, tessara, run)
        except (SweepError, StopIteration):
            return column
    name = program.rename(columns).get(column, column)
    meaning = {c.name: c.meaning for c in columns}.get(name, "")
    return name + (" (hundredths)" if "hundredths" in meaning else "")


def plot(manifest, column, output, tessara, title=None):
    summary = manifest.path("results", "summary.csv")
    if not os.path.isfile(summary):
        raise SweepError("no %s: run 'tessara-sweep collect' first" % summary)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        raise SweepError("plot needs matplotlib (Debian package 'python3-matplotlib')")

    with layout.open_text(summary) as f:
        rows = list(csv.DictReader(f))
    known = sorted({r["column"] for r in rows})
    chosen, columns = [r for r in rows if r["column"] == column], None
    if not chosen and rows:
        chosen, columns = _by_names(manifest, tessara, rows, column)
    if not chosen:
        raise SweepError("no column '%s' in %s (columns: %s)" % (column, summary, " ".join(known)))
    rows = chosen
    varied = manifest.varied
    lines = {}
    for r in rows:
        lines.setdefault(int(r["combination"]), []).append(r)

    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    for combination, points in sorted(lines.items()):
        points.sort(key=lambda r: int(r["year"]))
        years = [int(r["year"]) for r in points]
        mean = [float(r["mean"]) for r in points]
        sd = [float(r["sd"]) if r["sd"] else 0.0 for r in points]
        label = ", ".join("%s %s" % (k, points[0][k]) for k in varied)
        (line,) = ax.plot(years, mean, label=label, linewidth=1.5)
        ax.fill_between(years, [m - s for m, s in zip(mean, sd)], [m + s for m, s in zip(mean, sd)],
                        color=line.get_color(), alpha=0.2, linewidth=0)
    ax.set_xlabel("year")
    ax.set_ylabel(_label(manifest, tessara, rows, column, columns))
    n = max(int(r["n"]) for r in rows)
    ax.set_title(title or "%s: mean over %d replicates, band of one standard deviation"
                 % (os.path.basename(manifest.dir), n))
    ax.legend(fontsize="small")
    ax.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(output)
    plt.close(fig)
    print("wrote %s" % output)
    return 0

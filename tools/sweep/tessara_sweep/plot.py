"""plot: the mean curve of one column per combination, with a band of one
standard deviation over replicates, from results/summary.csv."""

import csv
import os

from . import layout
from .errors import SweepError


def plot(manifest, column, output, title=None):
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
    rows = [r for r in rows if r["column"] == column]
    if not rows:
        raise SweepError("no column '%s' in %s (columns: %s)" % (column, summary, " ".join(known)))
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
    hundredths = column.startswith("locus") or column == "distance"
    ax.set_ylabel(column + (" (hundredths)" if hundredths else ""))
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

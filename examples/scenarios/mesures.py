#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measuring what a rule does: giving by reputation (reputation.py) with two
columns of its own, recorded at every line of the curve file beside the
built-in ones, run as a batch of seeds and reputation thresholds.

- "bad_reputation": individuals whose reputation (score) is below zero,
  those the rule refuses to give to;
- "largest_coalition": per cent of the population in its group's largest
  coalition.

The script runs the exchange example for three thresholds (parametre14:
the per cent of a gift to return to keep one's reputation) and three seeds
each with tessara.batch, and plots the mean of both columns by threshold:

    python3 examples/scenarios/mesures.py [scenario3_echange.tso] [out.png] [years]
"""

import collections
import os
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

import tessara
from reputation import Reputation  # giving by reputation, beside this file


class MeasuredReputation(Reputation):
    number = 111
    version = "1.0"
    columns = [("bad_reputation", "individuals whose reputation (score) is below zero"),
               ("largest_coalition", "per cent of the population in its group's largest coalition")]

    def record(self, population, run):
        bad = largest = 0
        for group in population:
            bad += sum(1 for m in group if m.score < 0)
            largest += max(collections.Counter(m.coalition for m in group).values(), default=0)
        return [bad, 100 * largest // max(population.size, 1)]


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    parameters = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "scenario3_echange.tso")
    picture = sys.argv[2] if len(sys.argv) > 2 else "mesures.png"
    years = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    frame = tessara.batch(parameters, vary={"parametre14": [10, 50, 90]}, replicates=3, seed=1, years=years,
                          scenario=MeasuredReputation(), photo_periode=0, niveau_affichage=0)
    means = frame.groupby(["parametre14", "year"])[["bad_reputation", "largest_coalition"]].mean()
    fig, axes = plt.subplots(1, 2, figsize=(9, 3.2), dpi=100)
    for threshold, curves in means.groupby(level="parametre14"):
        year = curves.index.get_level_values("year")
        axes[0].plot(year, curves["bad_reputation"], linewidth=1, label="parametre14 %d" % threshold)
        axes[1].plot(year, curves["largest_coalition"], linewidth=1, label="parametre14 %d" % threshold)
    axes[0].set_title("bad_reputation (individuals)")
    axes[1].set_title("largest_coalition (%)")
    for ax in axes:
        ax.set_xlabel("year")
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(picture)
    last = frame[frame["year"] == frame["year"].max()]
    print("%d runs, %d rows; at year %d, mean bad_reputation by parametre14: %s" % (
        len(frame.groupby(["parametre14", "replicate"])), len(frame), last["year"].max(),
        {int(k): round(float(v), 1) for k, v in last.groupby("parametre14")["bad_reputation"].mean().items()}))

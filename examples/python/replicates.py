#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ten replicates of the exchange scenario, one per thread, and the mean
curve of locus 2 ("emetteur1", what is offered) with one standard deviation
either side, plotted to a PNG.

    python3 examples/python/replicates.py [scenario.tso] [out.png]     (after pip install .)
"""

import os
import sys
import threading

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
scenario = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "scenario3_echange.tso")
picture = sys.argv[2] if len(sys.argv) > 2 else "replicates.png"
REPLICATES = 10

# Seeds 1..10, each run in its own temporary directory; step() releases the
# GIL, so the ten runs compute side by side.
simulations = [tessara.Simulation(scenario, seed=seed) for seed in range(1, REPLICATES + 1)]
threads = [threading.Thread(target=s.run) for s in simulations]
for t in threads:
    t.start()
for t in threads:
    t.join()

# Each run has reached its end: its curves hold every line of its file.
curves = [s.curves() for s in simulations]
column = curves[0].columns[1]
years = min(len(c) for c in curves)  # a replicate may die out early
values = numpy.array([c[column][:years] for c in curves], dtype=float)
mean, sd = values.mean(axis=0), values.std(axis=0)
x = curves[0]["year"][:years]

fig, ax = plt.subplots(figsize=(6, 3.2), dpi=100)
ax.fill_between(x, mean - sd, mean + sd, alpha=0.3, label="± 1 standard deviation")
ax.plot(x, mean, label="mean of %d replicates" % REPLICATES)
ax.set_xlabel("year")
ax.set_ylabel("mean of %s" % column)
ax.set_title(os.path.basename(scenario))
ax.legend(loc="lower right")
fig.tight_layout()
fig.savefig(picture)
print("%s: %d replicates, %d years, last mean %.1f ± %.1f" % (picture, REPLICATES, years, mean[-1], sd[-1]))

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""One history, several futures: the exchange scenario runs 150 years and is
saved; its checkpoint is then loaded three times, each branch in its own
directory with another return on an offer (parametre3: 0, 150 and 300
percent; 150 is the history's own, that branch is the run never stopped) and
a year limit of 400, and the offer gene ("emetteur1") of the branches is
plotted from the shared history to a PNG.

    python3 examples/python/branches.py [scenario.tso] [out.png]     (after pip install .)
"""

import os
import sys
import tempfile
import threading

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
scenario = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "scenario3_echange.tso")
picture = sys.argv[2] if len(sys.argv) > 2 else "branches.png"
SAVED_AT, YEARS = 150, 400
RETURNS = (0, 150, 300)

with tempfile.TemporaryDirectory(prefix="tessara-branches-") as work:
    # The shared history, run to its own year limit and saved: history.chk,
    # and beside it history.tsd, the curves it recorded.
    history = tessara.Simulation(scenario, directory=os.path.join(work, "history"), seed=7,
                                 nb_periodes_de_vie=SAVED_AT)
    history.run()
    recorded = history.curves()
    checkpoint = os.path.join(work, "history.chk")
    history.save(checkpoint)
    history.close()

    # Each branch goes on from the same year in a directory of its own, with
    # its own changes: a free parameter, and a later year limit. The
    # checkpoint stays as it is, so it could be loaded again.
    branches = {returned: tessara.Simulation.load(checkpoint, directory=os.path.join(work, "p3-%d" % returned),
                                                  parametre3=returned, nb_periodes_de_vie=YEARS)
                for returned in RETURNS}
    threads = [threading.Thread(target=b.run) for b in branches.values()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # Each branch's curves start with the history's years.
    curves = {returned: b.curves() for returned, b in branches.items()}
    for b in branches.values():
        b.close()

fig, ax = plt.subplots(figsize=(6, 3.2), dpi=100)
shared = curves[RETURNS[0]]
ax.plot(shared["year"][:SAVED_AT + 1], shared["emetteur1"][:SAVED_AT + 1], color="black",
        label="shared history (parametre3 = %d)" % tessara.read_parameters(scenario)["parametre3"])
for returned, c in curves.items():
    ax.plot(c["year"][SAVED_AT:], c["emetteur1"][SAVED_AT:], label="branch: parametre3 = %d" % returned)
ax.axvline(SAVED_AT, color="grey", linestyle=":", linewidth=1)
ax.set_xlabel("year")
ax.set_ylabel("mean of emetteur1")
ax.set_title("%s, saved at year %d" % (os.path.basename(scenario), SAVED_AT))
ax.legend(loc="best", fontsize="small")
fig.tight_layout()
fig.savefig(picture)
sharing = sum(numpy.array_equal(c.values[:SAVED_AT], recorded.values[:SAVED_AT]) for c in curves.values())
print("%s: history of %d years, %d of %d branches to year %d sharing it, last mean of emetteur1: %s" % (
    picture, SAVED_AT, sharing, len(RETURNS), YEARS,
    ", ".join("parametre3 %d -> %d" % (r, c["emetteur1"][-1]) for r, c in curves.items())))

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A rule of one's own: giving by reputation (image scoring).

Scenario 3 lets a partner keep what it was given and return nothing: the
giver only leaves its coalition. Here every individual carries a reputation,
its score: returning at least parametre14 percent of a gift raises it by one,
returning less lowers it by one. A giver looks at the partner drawn for it
and gives only to one whose reputation is not below zero; a refused gift
reaches no one (the giver has paid the offer's cost all the same). The
offer and the answer are scenario 3's (echange.py): "emetteur1" sets what
is offered, "recepteur1" what is returned.

The script runs the exchange example with the built-in scenario 3 and with
this rule, a few seeds each, and plots the mean offer gene of both:

    python3 examples/scenarios/reputation.py [scenario3_echange.tso] [out.png] [years]
"""

import os
import sys
import tempfile

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

import tessara
from echange import Exchange  # scenario 3 in Python, beside this file


class Reputation(Exchange):
    """Scenario 3's offer and answer (echange.py, beside this file), another
    resolution."""
    number = 110
    version = "1.0"

    def resolve(self, exchange, run):
        giver, receiver, amount = exchange.giver, exchange.receiver, exchange.amount
        if receiver.score < 0:
            exchange.tally(-tessara.percent(amount, run.free(2)), 0)
            return
        receiver.add_vitality(amount)
        returned = exchange.answer(amount) if receiver.answers <= run.free(13) else 0
        giver.add_vitality(returned)
        receiver.add_score(1 if returned >= tessara.percent(amount, run.free(14)) else -1)
        exchange.tally(returned - tessara.percent(amount, run.free(2)),
                       amount - tessara.percent(returned, run.free(4)))
        if giver.best_received < returned:
            giver.set_best_received(returned)
            giver.set_coalition(receiver.coalition)


def mean_offer_gene(parameters, directory, seed, years, scenario=None):
    sim = tessara.Simulation(parameters, directory=directory, seed=seed, scenario=scenario,
                             nb_periodes_de_vie=years, photo_periode=0, niveau_affichage=0)
    sim.run()
    curves = sim.curves()
    sim.close()
    return curves["year"], curves["emetteur1"]


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    parameters = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "scenario3_echange.tso")
    picture = sys.argv[2] if len(sys.argv) > 2 else "reputation.png"
    years = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    seeds = (1, 2, 3)
    fig, ax = plt.subplots(figsize=(6, 3.2), dpi=100)
    with tempfile.TemporaryDirectory(prefix="tessara-reputation-") as work:
        for label, rules, colour in (("scenario 3 (built in)", None, "tab:blue"),
                                     ("giving by reputation (Python)", Reputation, "tab:red")):
            finals = []
            for seed in seeds:
                year, offer = mean_offer_gene(parameters, os.path.join(work, "%s-%d" % (colour, seed)), seed, years,
                                              rules() if rules else None)
                ax.plot(year, offer, color=colour, linewidth=1, alpha=0.8,
                        label=label if seed == seeds[0] else None)
                finals.append(int(offer[-1]))
            print("%s: mean of emetteur1 at year %d: %s (seeds %s)" % (label, years, finals, list(seeds)))
    ax.set_xlabel("year")
    ax.set_ylabel("mean of emetteur1")
    ax.set_title("%s, %d seeds each" % (os.path.basename(parameters), len(seeds)))
    ax.legend(loc="best", fontsize="small")
    fig.tight_layout()
    fig.savefig(picture)
    print("wrote %s" % picture)

# SPDX-License-Identifier: GPL-3.0-or-later
"""The exchange with return (tessara's scenario 3) written again in Python,
through the public scenario interface only: an individual gives a partner
vitality, the partner may give part of it back, and the giver joins the
coalition of whoever returned the most to it so far.

Free parameters as scenario 3's: parametre1 (largest offer, at a full
"emetteur1" gene), parametre2 and parametre4 (each side's cost, percent),
parametre3 (percent of the offer a full "recepteur1" gene returns),
parametre13 (returns a partner makes in a year), parametre10 (per mille
chance of a partner outside one's coalition), parametre14 (leave a
coalition returning less than this percent of the offer).

    python3 echange.py FILE.tso [DIRECTORY]

runs the file with these rules as scenario 103 (FILE.tso may name scenario
3: the number is the class's). With scenario 3's reference file and seed,
the files written are the built-in scenario's, byte for byte.
"""

import sys

import tessara


class Exchange(tessara.Scenario):
    number = 103
    version = "1.0"
    coalition_partners = True

    def offer(self, ind, run):
        return tessara.rule_of_three(run.free(1), ind.gene("emetteur1"), ind.gene_max("emetteur1"))

    def answer(self, ind, amount, run):
        return tessara.rule_of_three(tessara.percent(amount, run.free(3)), ind.gene("recepteur1"),
                                     ind.gene_max("recepteur1"))

    def resolve(self, exchange, run):
        p, q, a = exchange.giver, exchange.receiver, exchange.amount
        q.add_vitality(a)
        c = 0
        if q.answers <= run.free(13):
            c = exchange.answer(a)
        p.add_vitality(c)
        exchange.tally(c - tessara.percent(a, run.free(2)), a - tessara.percent(c, run.free(4)))
        if p.best_received < c:
            p.set_best_received(c)
            p.set_coalition(q.coalition)
        elif c < tessara.percent(a, run.free(14)) and p.coalition == q.coalition:
            p.set_coalition(run.draw(9999))


if __name__ == "__main__":
    sim = tessara.Simulation(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None, scenario=Exchange())
    state = sim.run()
    sim.close()
    print(f"{sim.name}: {sim.year} years, {state.value}, seed {sim.seed}, curves in {sim.curve_file}")

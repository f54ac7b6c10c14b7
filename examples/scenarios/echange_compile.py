# SPDX-License-Identifier: GPL-3.0-or-later
"""The exchange with return (tessara's scenario 3) as a compiled scenario:
the rules of echange.py, its hooks compiled by numba (tessara.fast), at the
speed of a C++ module. An individual gives a partner vitality, the partner
may give part of it back, and the giver joins the coalition of whoever
returned the most to it so far.

Free parameters as scenario 3's: parametre1 (largest offer, at a full
"emetteur1" gene), parametre2 and parametre4 (each side's cost, percent),
parametre3 (percent of the offer a full "recepteur1" gene returns),
parametre13 (returns a partner makes in a year), parametre10 (per mille
chance of a partner outside one's coalition), parametre14 (leave a
coalition returning less than this percent of the offer).

    python3 echange_compile.py FILE.tso [DIRECTORY]

runs the file with these rules as scenario 103 (FILE.tso may name scenario
3: the number is the class's). With scenario 3's reference file and seed,
the files written are the built-in scenario's, byte for byte. Needs numba
(Debian: python3-numba).
"""

import sys

import tessara
from tessara import fast


class Exchange(tessara.CompiledScenario):
    number = 103
    version = "1.0"
    coalition_partners = True
    genes = ("emetteur1", "recepteur1")

    @staticmethod
    def offer(ind, run):
        emetteur = fast.locus(run, 0)
        return fast.rule_of_three(fast.free(run, 1), fast.gene(ind, run, emetteur), fast.gene_max(run, emetteur))

    @staticmethod
    def answer(ind, amount, run):
        recepteur = fast.locus(run, 1)
        return fast.rule_of_three(fast.percent(amount, fast.free(run, 3)), fast.gene(ind, run, recepteur),
                                  fast.gene_max(run, recepteur))

    @staticmethod
    def resolve(exchange, run):
        p, q, a = fast.giver(exchange, run), fast.receiver(exchange, run), fast.amount(exchange, run)
        fast.add_vitality(q, run, a)
        c = 0
        if fast.answers(q, run) <= fast.free(run, 13):
            c = fast.exchange_answer(exchange, run, a)
        fast.add_vitality(p, run, c)
        fast.tally(exchange, run, c - fast.percent(a, fast.free(run, 2)), a - fast.percent(c, fast.free(run, 4)))
        if fast.best_received(p, run) < c:
            fast.set_best_received(p, run, c)
            fast.set_coalition(p, run, fast.coalition(q, run))
        elif c < fast.percent(a, fast.free(run, 14)) and fast.coalition(p, run) == fast.coalition(q, run):
            fast.set_coalition(p, run, fast.draw(run, 9999))


if __name__ == "__main__":
    sim = tessara.Simulation(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None, scenario=Exchange())
    state = sim.run()
    sim.close()
    print(f"{sim.name}: {sim.year} years, {state.value}, seed {sim.seed}, curves in {sim.curve_file}")

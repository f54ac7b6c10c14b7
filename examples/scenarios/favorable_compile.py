# SPDX-License-Identifier: GPL-3.0-or-later
"""The favourable gene (tessara's scenario 6) as a compiled scenario: the
rules of the C++ module gene_favorable/, its hooks compiled by numba
(tessara.fast). Each year an individual gains vitality from its own
"favorable" gene and from its group's mean of that gene.

Free parameters: parametre1 (own bonus at a full gene), parametre2 (group
bonus at a full group mean).

    python3 favorable_compile.py FILE.tso [DIRECTORY]

runs the file with these rules as scenario 106 (FILE.tso may name scenario
6: the number is the class's). With scenario 6's reference file and seed,
the files written are the built-in scenario's, byte for byte. Needs numba
(Debian: python3-numba).
"""

import sys

import tessara
from tessara import fast


class Favorable(tessara.CompiledScenario):
    number = 106
    version = "1.0"
    genes = ("favorable",)

    @staticmethod
    def individual_bonus(ind, run):
        favorable = fast.locus(run, 0)
        return fast.rule_of_three(fast.free(run, 1), fast.gene(ind, run, favorable), fast.gene_max(run, favorable))

    @staticmethod
    def group_bonus(group, run):
        n = fast.size(group, run)
        if n == 0:
            return 0
        favorable = fast.locus(run, 0)
        largest = fast.gene_max(run, favorable)
        mean = fast.gene_sum(group, run, favorable) / n
        return int(fast.free(run, 2) * (mean / largest)) if largest != 0 else 0


if __name__ == "__main__":
    sim = tessara.Simulation(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None, scenario=Favorable())
    state = sim.run()
    sim.close()
    print(f"{sim.name}: {sim.year} years, {state.value}, seed {sim.seed}, curves in {sim.curve_file}")

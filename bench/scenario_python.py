#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a hook written in Python costs per call: the same run with the
built-in rules and with the same rules as Python hooks, the difference in
processor time over the number of hook calls. Two Python scenarios:

- "favourable": scenario 6 written again in Python (an individual's bonus
  from one gene, a group's from the gene's sum), two hooks that read views;
  its run gives the built-in run's curves (checked);
- "exchange": scenario 3 written again in Python (examples/scenarios/
  echange.py): offer, answer and resolve, the last one calling back into
  the run (the answer) and changing both members; the curves are checked
  too.

Rounds alternate built-in and Python runs; medians of processor time.

    PYTHONPATH=build/python python3 bench/scenario_python.py [ROUNDS] [POPULATION] [YEARS]
"""

import os
import statistics
import sys
import time

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
population = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
years = int(sys.argv[3]) if len(sys.argv) > 3 else 100

sys.path.insert(0, os.path.join(ROOT, "examples", "scenarios"))
import echange  # noqa: E402  scenario 3 in Python


class Counting:
    """Counts each hook call of the scenario class it wraps."""

    calls = 0


def counted(cls):
    """A subclass of ``cls`` whose hooks count their calls."""
    hooks = {}
    for name in tessara.Scenario.__dict__:
        if name in ("offer", "answer", "resolve", "year_start", "year_end", "individual_bonus", "group_bonus",
                    "accepts", "extra_children") and getattr(cls, name) is not getattr(tessara.Scenario, name):
            def hook(self, *a, _f=getattr(cls, name)):
                Counting.calls += 1
                return _f(self, *a)
            hooks[name] = hook
    return type(cls.__name__ + "Counted", (cls,), hooks)


class Favourable(tessara.Scenario):
    number = 106

    def individual_bonus(self, ind, run):
        return tessara.rule_of_three(run.free(1), ind.gene("favorable"), ind.gene_max("favorable"))

    def group_bonus(self, group, run):
        if group.size == 0:
            return 0
        top = group.member(0).gene_max("favorable")
        mean = group.gene_sum("favorable") / group.size
        return int(run.free(2) * (mean / top)) if top != 0 else 0


def timed(tso, scenario=None):
    start = time.process_time()
    sim = tessara.Simulation(tso, seed=5, nb_periodes_de_vie=years, taille_max_population=population,
                             photo_periode=0, **({"scenario": scenario} if scenario else {}))
    sim.run()
    curves = sim.curves().values.tolist()
    sim.close()
    return time.process_time() - start, curves


cases = [
    ("favourable", os.path.join(ROOT, "tests", "reference", "scenario6", "scenario6.tso"), Favourable),
    ("exchange", os.path.join(ROOT, "examples", "scenario3_echange.tso"), echange.Exchange),
]
print(f"{rounds} rounds, {population} individuals at most, {years} years; medians of processor time")
for name, tso, cls in cases:
    builtin, python = [], []
    for _ in range(rounds):
        t, want = timed(tso)
        builtin.append(t)
        t, got = timed(tso, cls())
        python.append(t)
        assert got == want, f"{name}: the Python scenario's curves differ from the built-in one's"
    # The calls, counted in a run of their own (the same run: same seed).
    Counting.calls = 0
    timed(tso, counted(cls)())
    calls = Counting.calls
    b, p = statistics.median(builtin), statistics.median(python)
    print(f"{name:10s}: built-in {b:7.3f} s, Python {p:7.3f} s, {calls} hook calls: "
          f"{(p - b) / calls * 1e6:.2f} us a call, curves identical")

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a compiled scenario (tessara.CompiledScenario) costs against the
built-in rules it writes again, with the plain Python scenario beside it:

- "favourable": scenario 6 (examples/scenarios/favorable_compile.py), two
  bonus hooks;
- "exchange": scenario 3 (examples/scenarios/echange_compile.py, and
  echange.py for plain Python): offer, answer and resolve.

Each round runs the built-in scenario, the compiled one and (unless
``--no-python``) the plain Python one, one after the other, the same seed;
the curves of all three are checked identical. Medians of processor time
and their ratios to the built-in run. The first compilation of each class
(numba's, once per process) is timed apart, before the rounds, and so is
the import of tessara.fast (numba's own import). ``--threads`` adds two
compiled runs in two threads against the same two one after the other
(wall time).

    PYTHONPATH=build/python python3 bench/scenario_compile.py [ROUNDS] [POPULATION] [YEARS] [--no-python] [--threads]
"""

import os
import statistics
import sys
import time

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
rounds = int(arguments[0]) if len(arguments) > 0 else 3
population = int(arguments[1]) if len(arguments) > 1 else 2000
years = int(arguments[2]) if len(arguments) > 2 else 100
with_python = "--no-python" not in sys.argv

start = time.perf_counter()
from tessara import fast  # noqa: E402,F401  numba's import, timed
imported = time.perf_counter() - start

sys.path.insert(0, os.path.join(ROOT, "examples", "scenarios"))
import echange  # noqa: E402  scenario 3 in plain Python
import echange_compile  # noqa: E402
import favorable_compile  # noqa: E402


class Favourable(tessara.Scenario):
    """Scenario 6 in plain Python (as bench/scenario_python.py)."""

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
    ("favourable", os.path.join(ROOT, "tests", "reference", "scenario6", "scenario6.tso"),
     favorable_compile.Favorable, Favourable),
    ("exchange", os.path.join(ROOT, "examples", "scenario3_echange.tso"), echange_compile.Exchange,
     echange.Exchange),
]
print(f"import of tessara.fast (numba): {imported:.2f} s")
for name, _, compiled, _ in cases:
    start = time.perf_counter()
    compiled()._tessara_compiled()
    print(f"{name}: first compilation of its hooks {time.perf_counter() - start:.2f} s")
print(f"{rounds} rounds, {population} individuals at most, {years} years; medians of processor time")
for name, tso, compiled, plain in cases:
    builtin, fast_runs, python = [], [], []
    for _ in range(rounds):
        t, want = timed(tso)
        builtin.append(t)
        t, got = timed(tso, compiled())
        fast_runs.append(t)
        assert got == want, f"{name}: the compiled scenario's curves differ from the built-in one's"
        if with_python:
            t, got = timed(tso, plain())
            python.append(t)
            assert got == want, f"{name}: the Python scenario's curves differ from the built-in one's"
    b, c = statistics.median(builtin), statistics.median(fast_runs)
    line = f"{name:10s}: built-in {b:7.3f} s, compiled {c:7.3f} s ({c / b:.2f}x)"
    if python:
        p = statistics.median(python)
        line += f", plain Python {p:7.3f} s ({p / b:.1f}x)"
    print(line + ", curves identical")

# Two runs of the compiled exchange one after the other, then in two
# threads at once: wall time, and the processor time of the process over
# it (near 2 when the two threads compute at the same time: the hooks need
# no GIL; a machine busy elsewhere lowers both).
if "--threads" in sys.argv:
    import threading

    def one():
        timed(cases[1][1], cases[1][2]())

    def sequence():
        one()
        one()

    def parallel():
        threads = [threading.Thread(target=one) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    walls = {"one after the other": [], "two threads": []}
    busy = {"one after the other": [], "two threads": []}
    for _ in range(rounds):
        for name, f in (("one after the other", sequence), ("two threads", parallel)):
            start, cpu = time.perf_counter(), time.process_time()
            f()
            wall = time.perf_counter() - start
            walls[name].append(wall)
            busy[name].append((time.process_time() - cpu) / wall)
    a, b = (statistics.median(w) for w in walls.values())
    x, y = (statistics.median(v) for v in busy.values())
    print(f"two compiled exchange runs, wall time: one after the other {a:.3f} s (processor/wall {x:.2f}), "
          f"in two threads {b:.3f} s (processor/wall {y:.2f}): {a / b:.2f}x")

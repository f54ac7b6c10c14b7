#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What measuring costs: a table of individuals at about 100 000 individuals
against one year of the run, and a scenario's own columns per record.

1. Table of individuals: examples/scenario6_favorable.tso with
   taille_max_population POPULATION (100 000 by default), run to year 5;
   then, alternating, one year (`step(1)`), the core's table
   (`Simulation.individuals()` as numbers), the same as a pandas DataFrame,
   and the program's BASE.tsi (`tessara --individus 1` against
   `--individus 1000` over YEARS years: the difference over the tables
   written is the text and the file).
2. A scenario's own columns: scenario 6 written as a Python scenario, with
   and without a `record` (a trivial one, the population's size; and one
   that reads a gene of every individual), and the C++ module of the tests
   (tests/e2e/modules/mesures.cpp: scenario 166 records the population's
   count, 160 reads every individual's gene into four columns) against the
   example module without columns; the difference in
   processor time over the number of records.

Medians of processor time over ROUNDS rounds.

    PYTHONPATH=build/python python3 bench/mesures.py [ROUNDS] [POPULATION] [YEARS]
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.environ.get("TESSARA_BUILD", os.path.join(ROOT, "build"))
TESSARA = os.path.join(BUILD, "src", "tessara")
MODULES = os.path.join(BUILD, "tests", "modules")
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
population = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
years = int(sys.argv[3]) if len(sys.argv) > 3 else 6
TSO = os.path.join(ROOT, "examples", "scenario6_favorable.tso")


def cpu(f):
    t = time.process_time()
    r = f()
    return time.process_time() - t, r


def children_cpu(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def table_of_individuals():
    work = tempfile.mkdtemp(prefix="tessara-bench-")
    try:
        sim = tessara.Simulation(TSO, directory=work, taille_max_population=population, nb_periodes_de_vie=1000)
        sim.step(5)
        import pandas  # noqa: F401  imported before it is timed
        year, numbers, frame = [], [], []
        size = 0
        for _ in range(rounds):
            numbers.append(cpu(lambda: sim._run.individus())[0])
            t, table = cpu(sim.individuals)
            frame.append(t)
            size = len(table)
            year.append(cpu(lambda: sim.step(1))[0])
        print("population %d (cap %d) at year %d" % (size, population, sim.year))
        print("  one year               %8.1f ms" % (1000 * statistics.median(year)))
        print("  table, numbers         %8.1f ms" % (1000 * statistics.median(numbers)))
        print("  table, pandas          %8.1f ms" % (1000 * statistics.median(frame)))
        sim.close()

        # The program's file: YEARS tables against one.
        tso = os.path.join(work, "grand.tso")
        with open(TSO) as f:
            text = f.read()
        text = text.replace("taille_max_population 400", "taille_max_population %d" % population)
        text = text.replace("nb_periodes_de_vie 300", "nb_periodes_de_vie %d" % years)
        with open(tso, "w") as f:
            f.write(text)
        every, once = [], []
        for _ in range(rounds):
            every.append(children_cpu([TESSARA, "--individus", "1", "grand.tso"], work))
            with open(os.path.join(work, "grand.tsi")) as f:
                next(f)
                written = [line.split("\t", 1)[0] for line in f]
            rows, tables = len(written), len(set(written))
            once.append(children_cpu([TESSARA, "--individus", "1000", "grand.tso"], work))
        print("  BASE.tsi, %d rows in %d tables: %.1f ms a table (tessara --individus 1 vs 1000, %d years)"
              % (rows, tables, 1000 * (statistics.median(every) - statistics.median(once)) / (tables - 1), years))
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Favourable(tessara.Scenario):
    number = 106

    def individual_bonus(self, ind, run):
        return tessara.rule_of_three(run.free(1), ind.gene("favorable"), ind.gene_max("favorable"))

    def group_bonus(self, group, run):
        if len(group) == 0:
            return 0
        m = group[0].gene_max("favorable")
        return int(run.free(2) * (group.gene_sum("favorable") / len(group) / m)) if m else 0


class Size(Favourable):
    columns = ["size_seen"]

    def record(self, population, run):
        return [population.size]


class Walk(Favourable):
    columns = ["favourable_half"]

    def record(self, population, run):
        return [sum(1 for g in population for i in g if 2 * i.gene("favorable") > i.gene_max("favorable"))]


def own_columns():
    n_years, cap = 300, 400
    work = tempfile.mkdtemp(prefix="tessara-bench-")
    try:
        def python_run(cls):
            sim = tessara.Simulation(TSO, directory=work, scenario=cls(), nb_periodes_de_vie=n_years,
                                     taille_max_population=cap)
            t, _ = cpu(sim.run)
            mean = int(sim.curves().values[:, 0].size)
            sim.close()
            return t, mean

        times = {c: [] for c in (Favourable, Size, Walk)}
        records = 0
        for _ in range(rounds):
            for c in times:
                t, records = python_run(c)
                times[c].append(t)
        sim = tessara.Simulation(TSO, directory=work, nb_periodes_de_vie=n_years, taille_max_population=cap)
        sim.step(150)
        individuals = len(sim.individuals())
        sim.close()
        base = statistics.median(times[Favourable])
        # The record's own cost, where the rest of a year costs little: a
        # small population over many years.
        small = {c: [] for c in (Favourable, Size)}
        for _ in range(rounds):
            for c in small:
                sim = tessara.Simulation(TSO, directory=work, scenario=c(), nb_periodes_de_vie=20000,
                                         taille_max_population=20, taille_max_de_groupe=20)
                small[c].append(cpu(sim.run)[0])
                n_small = len(sim.curves().values)
                sim.close()
        print("own columns, Python, a population of 20 over %d records: record of population.size %.1f us a record"
              % (n_small, 1e6 * (statistics.median(small[Size]) - statistics.median(small[Favourable])) / n_small))
        print("own columns, Python (%d records, about %d individuals):" % (records, individuals))
        print("  record of population.size          %7.1f us a record"
              % (1e6 * (statistics.median(times[Size]) - base) / records))
        print("  record reading every individual    %7.1f us a record"
              % (1e6 * (statistics.median(times[Walk]) - base) / records))

        shutil.copy(TSO, os.path.join(work, "run.tso"))
        with open(os.path.join(work, "run.tso")) as f:
            text = f.read()
        text = text.replace("taille_max_population 400", "taille_max_population %d" % cap)
        c_times = {}
        cases = (("gene_favorable", 106), ("mesures", 166), ("mesures", 160))
        for module, number in cases:
            with open(os.path.join(work, "m%d.tso" % number), "w") as f:
                f.write(text.replace("\nscenario 6\n", "\nscenario %d\n" % number))
        for module, number in cases:
            c_times[number] = []
        for _ in range(rounds):
            for module, number in cases:
                c_times[number].append(children_cpu(
                    [TESSARA, "--scenario-module", os.path.join(MODULES, module + ".so"), "m%d.tso" % number], work))
        base = statistics.median(c_times[106])
        print("own columns, C++ module (%d records):" % (n_years + 1))
        print("  record of the population's count   %7.1f us a record"
              % (1e6 * (statistics.median(c_times[166]) - base) / (n_years + 1)))
        print("  four columns reading every individual %5.1f us a record"
              % (1e6 * (statistics.median(c_times[160]) - base) / (n_years + 1)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    table_of_individuals()
    own_columns()

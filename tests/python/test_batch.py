# SPDX-License-Identifier: GPL-3.0-or-later
"""Batch runs and runs that move between processes: the same grid through
threads, a process pool and a two-worker dask cluster gives the same frame,
whose cells are the runs Simulation makes alone; a pickled run continued in
another process equals the run continued in place; a scenario that does not
pickle says so."""

import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy
import pytest

import tessara
from conftest import reference_tso

pandas = pytest.importorskip("pandas")


class Measured(tessara.Scenario):
    """Scenario 6's rule, with a column of its own (pickles: a top-level class)."""

    number = 106
    columns = ["groups"]

    def individual_bonus(self, ind, run):
        return tessara.rule_of_three(run.free(1), ind.gene("favorable"), ind.gene_max("favorable"))

    def record(self, population, run):
        return [len(population)]


def grid(executor, tmp_path):
    return tessara.batch(reference_tso("scenario6"), vary={"parametre1": [0, 40], "taux_mutation": [5, 50]},
                         replicates=2, seed=11, years=15, executor=executor, scenario=Measured())


def test_the_same_grid_through_threads_processes_and_dask_gives_the_same_frame(tmp_path):
    frame = grid(None, tmp_path)
    assert list(frame.columns[:4]) == ["parametre1", "taux_mutation", "replicate", "seed"]
    assert list(frame.columns[4:]) == tessara.columns(reference_tso("scenario6"), scenario=Measured())
    runs = frame.groupby(["parametre1", "taux_mutation", "replicate"])
    assert len(runs) == 8 and runs.size().max() == 16
    for _, run in runs:
        assert list(run["year"]) == list(range(len(run)))
    assert sorted(set(frame["seed"])) == [11, 12]
    # A cell is the run Simulation makes alone.
    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path / "alone", seed=12, parametre1=40,
                             taux_mutation=5, nb_periodes_de_vie=15, scenario=Measured())
    sim.run()
    cell = frame[(frame.parametre1 == 40) & (frame.taux_mutation == 5) & (frame.replicate == 1)]
    assert numpy.array_equal(cell.iloc[:, 4:].to_numpy(), sim.curves().values)
    # The varied keys change the runs.
    assert not numpy.array_equal(frame[frame.parametre1 == 0]["favorable"].to_numpy(),
                                 frame[frame.parametre1 == 40]["favorable"].to_numpy())

    with ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        pandas.testing.assert_frame_equal(grid(pool, tmp_path), frame)

    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=50) as cluster, distributed.Client(cluster) as client:
        pandas.testing.assert_frame_equal(grid(client, tmp_path), frame)


def test_a_grid_refuses_what_cannot_run(tmp_path):
    with pytest.raises(ValueError, match="replicates"):
        tessara.batch(reference_tso("scenario6"), replicates=0)
    with pytest.raises(ValueError, match="seed"):
        tessara.batch(reference_tso("scenario6"), seed=-1)
    with pytest.raises(TypeError, match="a list of values"):
        tessara.batch(reference_tso("scenario6"), vary={"parametre1": 5})


def continued(data):
    """Unpickles a run, computes the rest of it: its curves."""
    sim = pickle.loads(data)
    sim.run()
    return sim.curves().values


def test_a_pickled_run_continued_elsewhere_equals_the_run_continued_in_place(tmp_path):
    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=Measured())
    sim.step(17)
    data = pickle.dumps(sim)
    copy = pickle.loads(data)
    assert copy.year == 17 and copy.seed == sim.seed and copy.parameters == sim.parameters
    assert copy.individuals().equals(sim.individuals())
    with ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as pool:
        elsewhere = pool.submit(continued, data).result()
    copy.run()
    sim.run()
    assert numpy.array_equal(copy.curves().values, sim.curves().values)
    assert numpy.array_equal(elsewhere, sim.curves().values)
    assert copy.directory != sim.directory


def test_a_scenario_that_does_not_pickle_says_so(tmp_path):
    class Local(Measured):
        pass

    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=Local())
    sim.step(2)
    with pytest.raises(TypeError, match="its scenario .*Local does not"):
        pickle.dumps(sim)

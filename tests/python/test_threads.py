# SPDX-License-Identifier: GPL-3.0-or-later
"""Four runs stepped in four Python threads at once leave the curve files of
the same four runs made one by one by the program."""

import tessara
from conftest import in_threads, read_bytes, reference_tso, run_binary, with_seed

SEEDS = (3, 17, 2024, 900001)


def test_four_threads_four_seeds_give_the_binarys_curves(tmp_path):
    text = open(reference_tso("scenario3")).read()
    expected = {}
    for seed in SEEDS:
        tso = tmp_path / ("s%d.tso" % seed)
        tso.write_text(with_seed(text, seed))
        expected[seed] = run_binary(str(tso), str(tmp_path / ("binary%d" % seed)))

    simulations = {seed: tessara.Simulation(tmp_path / ("s%d.tso" % seed), directory=tmp_path / ("py%d" % seed))
                   for seed in SEEDS}

    def step(sim):
        while sim.step() is tessara.State.RUNNING:
            pass
        sim.close()

    assert in_threads(step, list(simulations.values())) == []
    for seed in SEEDS:
        assert simulations[seed].seed == seed
        assert read_bytes(tmp_path / ("py%d" % seed) / ("s%d.tsd" % seed)) == read_bytes(expected[seed]), seed
    # Different seeds made different runs: the comparison above means something.
    assert len({read_bytes(expected[s]) for s in SEEDS}) == len(SEEDS)

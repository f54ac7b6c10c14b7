# SPDX-License-Identifier: GPL-3.0-or-later
"""A run made from Python is the program's run: same curve file, same
values in curves(), same run log; parameters from a dict are the file's."""

import os
import subprocess
import sys

import numpy
import pytest

import tessara
from conftest import read_bytes, reference_tso, run_binary, with_seed


@pytest.mark.parametrize("case", ["scenario7_photos", "labyrinthe"])
def test_curves_are_the_binarys(case, tmp_path, binary_run):
    expected = binary_run(case)
    directory = tmp_path / "python"
    directory.mkdir()
    (directory / "tessara.mem").touch()
    sim = tessara.Simulation(reference_tso(case), directory=directory)
    states = []
    while True:
        states.append(sim.step(7))
        if states[-1] is not tessara.State.RUNNING:
            break
    assert states[-1] in (tessara.State.YEAR_LIMIT, tessara.State.CONVERGENCE)
    # Once the run has reached its end, curves() holds every line the file
    # will hold, before the files are completed.
    curves = sim.curves()
    log = sim.runlog()
    sim.close()
    assert sim.state is tessara.State.FINISHED
    # A closed run computes nothing more, and says so when asked.
    for call in (sim.step, sim.run, lambda: sim.step(0)):
        with pytest.raises(tessara.Error, match="simulation terminee"):
            call()
    assert sim.state is tessara.State.FINISHED
    sim.close()   # closing again is harmless
    assert read_bytes(directory / (case + ".tsd")) == read_bytes(expected)
    # curves() holds the file's values, named as the program names them.
    from_file = tessara.read_curves(expected, parameters=reference_tso(case))
    assert curves.columns == from_file.columns
    assert curves.columns[0] == "year"
    numpy.testing.assert_array_equal(curves.values, from_file.values)
    numpy.testing.assert_array_equal(sim.curves().values, curves.values)
    # The run log line is the program's, but for its end time.
    ours = tessara.read_runlog(directory)[0]
    theirs = tessara.read_runlog(os.path.dirname(expected))[0]
    del ours["time"], theirs["time"], log["time"]
    assert ours == theirs == log


def test_dict_parameters_are_the_files(tmp_path, binary_run):
    expected = binary_run("bits")
    parameters = {}
    for line in open(reference_tso("bits")):
        words = line.split()
        if len(words) >= 2 and words[1].lstrip("-").isdigit() and words[0] not in parameters:
            parameters[words[0]] = int(words[1])
    sim = tessara.Simulation(parameters, directory=tmp_path / "dict")
    assert sim.run() is tessara.State.YEAR_LIMIT
    assert sim.year == parameters["nb_periodes_de_vie"]
    assert sim.seed == parameters["graine"]
    genomes = sim.genomes()
    sim.close()
    # Parameters set in code name their run "tessara".
    assert read_bytes(tmp_path / "dict" / "tessara.tsd") == read_bytes(expected)
    assert genomes.dtype == numpy.uint8 and genomes.ndim == 2
    assert genomes.shape[0] > 0 and genomes.shape[1] > 0
    assert set(numpy.unique(genomes)) <= {0, 1}


def test_the_seed_argument_wins_and_a_temporary_directory_is_removed(tmp_path, binary_run):
    seeded = tmp_path / "seeded.tso"
    seeded.write_text(with_seed(open(reference_tso("bits")).read(), 99))
    expected = run_binary(str(seeded), str(tmp_path / "binary"))
    sim = tessara.Simulation(reference_tso("bits"), seed=99)
    directory = sim.directory
    assert os.path.isdir(directory)
    sim.run()
    sim.close()
    numpy.testing.assert_array_equal(sim.curves().values, tessara.read_curves(expected).values)
    del sim
    assert not os.path.exists(directory)


@pytest.mark.parametrize("parameters, named", [
    ({"pas_une_cle": 1}, "pas_une_cle"),
    ({"taille_max_population": -1}, "taille_max_population"),
    ({"graine": 2**40}, "graine"),
    ({"taux_mutation": "5"}, "taux_mutation"),
    ({"taux_mutation": 5.5}, "taux_mutation"),
    ({"taux_mutation": numpy.float64(5)}, "taux_mutation"),
    ({"taux_mutation": True}, "taux_mutation"),
    ({"taux_mutation": numpy.int64(2**40)}, "taux_mutation"),
])
def test_refused_parameters_raise_value_error_naming_them(parameters, named, tmp_path):
    with pytest.raises(ValueError, match=named) as refused:
        tessara.Simulation(parameters, directory=tmp_path)
    # The reason in plain words, not the heading of a program's fatal error.
    assert "erreur fatale" not in str(refused.value)
    assert "python" not in str(refused.value)


def test_a_refused_parameter_file_raises_value_error(tmp_path):
    bad = tmp_path / "bad.tso"
    bad.write_text(open(reference_tso("bits")).read().replace("taux_mutation ", "taux_mutation -1 #"))
    with pytest.raises(ValueError, match="taux_mutation"):
        tessara.Simulation(bad, directory=tmp_path / "run")
    with pytest.raises(FileNotFoundError):
        tessara.Simulation(tmp_path / "missing.tso")


def test_runs_left_open_are_completed_at_exit_before_their_temporary_directory_goes(tmp_path):
    # The run writes its last line at the end; its directory must still be there.
    script = ("import tessara\n"
              "a = tessara.Simulation(%r, seed=3)\n"
              "a.run()\n"
              "b = tessara.Simulation(%r, directory=%r)\n"
              "b.step(2)\n"
              "print(a.directory)\n") % (reference_tso("bits"), reference_tso("bits"), str(tmp_path / "b"))
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    # No "tessara.mem" there: no log, and no notice in a notebook's output.
    assert r.stderr == ""
    assert not os.path.exists(r.stdout.strip())
    assert len(read_bytes(tmp_path / "b" / "bits.tsd").splitlines()) == 3

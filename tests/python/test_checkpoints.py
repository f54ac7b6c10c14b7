# SPDX-License-Identifier: GPL-3.0-or-later
"""Checkpoints from Python: a run saved on its way (or at its end) and loaded
goes on to the very curves of the run never stopped; one checkpoint loaded
into several directories with other free parameters, rates or year limits
gives branches that share its history and part after it; what cannot be
loaded or saved raises, leaving every file as it was."""

import os
import pathlib
import shutil
import subprocess

import numpy
import pytest

import tessara
from conftest import TESSARA, in_threads, read_bytes, reference_tso, run_binary

UNREADABLE = "point de reprise illisible"
REFUSED = "point de reprise et parametres incompatibles"
NO_HISTORY = "fichier de courbes du point de reprise absent ou plus court"
WRITING = "ecriture du point de reprise"


def limit(case):
    return tessara.read_parameters(reference_tso(case))["nb_periodes_de_vie"]


@pytest.mark.parametrize("case, stop, at_end, branch", [
    ("scenario7_photos", 1, False, False),         # pictures, alliances
    ("labyrinthe", 15, False, True),               # the maze optimiser's yearly state
    ("scenario3", 13, True, False),                # saved at its own year limit, loaded with a later one
    ("bits", 10, True, True),
])
def test_saved_and_loaded_the_run_goes_on_to_the_uninterrupted_curves(case, stop, at_end, branch, tmp_path,
                                                                      binary_run):
    expected = binary_run(case)
    first = tmp_path / "first"
    changes = {"nb_periodes_de_vie": stop} if at_end else {}
    sim = tessara.Simulation(reference_tso(case), directory=first, **changes)
    if at_end:
        assert sim.run() is tessara.State.YEAR_LIMIT
        # Read at its end, the run has made its last record: the checkpoint
        # is the one from before it.
        assert len(sim.curves()) == stop + 1
    else:
        assert sim.step(stop) is tessara.State.RUNNING
    history = sim.curves().values
    # Beside the run's own curve file, or elsewhere with a copy of it.
    checkpoint = first / (case + ".chk") if not branch else tmp_path / "saved" / "history.chk"
    checkpoint.parent.mkdir(exist_ok=True)
    sim.save(checkpoint)
    sim.close()

    later = {"nb_periodes_de_vie": limit(case)} if at_end else {}
    directory = tmp_path / "branch" if branch else None
    go_on = tessara.Simulation.load(checkpoint, directory=directory, **later)
    assert go_on.year == stop
    assert go_on.state is tessara.State.RUNNING
    assert go_on.parameters == tessara.read_parameters(reference_tso(case))
    # Its curves are the years recorded by the time of the checkpoint: at
    # the end, without the last record, which the next year makes again.
    numpy.testing.assert_array_equal(go_on.curves().values, history[:stop])
    assert go_on.run() in (tessara.State.YEAR_LIMIT, tessara.State.CONVERGENCE)
    curves = go_on.curves()
    go_on.close()

    assert go_on.curve_file == str(tmp_path / "branch" / "history.tsd" if branch else first / (case + ".tsd"))
    assert read_bytes(go_on.curve_file) == read_bytes(expected)
    numpy.testing.assert_array_equal(curves.values, tessara.read_curves(expected).values)
    assert curves.columns == tessara.columns(reference_tso(case))


@pytest.fixture
def history(tmp_path):
    """scenario 3 over 300 years, saved after 270 (its curve file holds its
    first 256 lines then): (checkpoint, the history's curves, the curves of
    the run never stopped)."""
    years, stop = 300, 270
    whole = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path / "whole", nb_periodes_de_vie=years)
    whole.run()
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path / "run", nb_periodes_de_vie=years)
    sim.step(stop)
    (tmp_path / "saved").mkdir()
    checkpoint = tmp_path / "saved" / "history.chk"
    sim.save(str(checkpoint))
    saved = sim.curves()
    # Saving changes nothing in the run itself.
    sim.run()
    numpy.testing.assert_array_equal(sim.curves().values, whole.curves().values)
    assert len(tessara.read_curves(tmp_path / "saved" / "history.tsd").values) == 256
    return checkpoint, saved, whole.curves()


def test_one_checkpoint_loaded_several_ways_gives_branches_that_share_its_history(history, tmp_path):
    checkpoint, saved, whole = history
    before = {name: read_bytes(checkpoint.with_suffix(suffix)) for name, suffix in (("chk", ".chk"), ("tsd", ".tsd"))}
    branches = {
        "same": {},
        "returned": {"parametre3": 50},
        "mutation": {"taux_mutation": 60},
        "longer": {"nb_periodes_de_vie": 340, "parametre3": 250},
    }
    loaded = {name: tessara.Simulation.load(checkpoint, directory=tmp_path / name, **changes)
              for name, changes in branches.items()}
    for name, changes in branches.items():
        for key, value in changes.items():
            assert loaded[name].parameters[key] == value
        assert loaded[name].year == 270
    # The branches go on side by side, each in its own thread.
    assert in_threads(lambda sim: (sim.run(), sim.close()), list(loaded.values())) == []

    shared = len(saved)
    assert shared == 270
    for name, sim in loaded.items():
        curves = sim.curves()
        numpy.testing.assert_array_equal(tessara.read_curves(tmp_path / name / "history.tsd").values, curves.values)
        numpy.testing.assert_array_equal(curves.values[:shared], saved.values)
        assert len(curves) == branches[name].get("nb_periodes_de_vie", 300) + 1
        if name == "same":
            numpy.testing.assert_array_equal(curves.values, whole.values)
        else:
            assert not numpy.array_equal(curves.values[shared:301], whole.values[shared:]), name
    # The checkpoint and the history beside it are as they were.
    assert {name: read_bytes(checkpoint.with_suffix(suffix)) for name, suffix in (("chk", ".chk"), ("tsd", ".tsd"))} \
        == before


@pytest.mark.parametrize("changes, error, words", [
    ({"locus2": 3}, tessara.Error, "locus2"),                # the genes
    ({"aff_distance": 0}, tessara.Error, "aff_distance"),    # the recorded columns
    ({"graine": 12}, tessara.Error, "graine"),
    ({"scenario": 4}, tessara.Error, "scenario"),            # a number, as the docs say: the key
    ({"no_such_key": 1}, ValueError, "no_such_key"),
    ({"taux_mutation": "many"}, ValueError, "taux_mutation"),
])
def test_a_refused_change_raises_and_writes_nothing(changes, error, words, tmp_path):
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path / "run")
    sim.step(5)
    sim.save(tmp_path / "run" / "scenario3.chk")
    sim.close()
    history = read_bytes(tmp_path / "run" / "scenario3.tsd")
    with pytest.raises(error) as raised:
        tessara.Simulation.load(tmp_path / "run" / "scenario3.chk", directory=tmp_path / "branch", **changes)
    assert words in str(raised.value)
    if error is tessara.Error:
        assert raised.value.message == REFUSED
        assert words in raised.value.detail
    # Not even the branch's directory: a refused load leaves nothing.
    assert not (tmp_path / "branch").exists()
    assert read_bytes(tmp_path / "run" / "scenario3.tsd") == history


def test_a_checkpoint_that_cannot_be_used_raises(tmp_path):
    sim = tessara.Simulation(reference_tso("bits"), directory=tmp_path)
    sim.step(4)
    good_path = tmp_path / "good.chk"
    sim.save(good_path)
    good = read_bytes(good_path)
    flipped = bytearray(good)
    flipped[len(good) // 2] ^= 0x20
    cases = [
        ("empty", b"", UNREADABLE),
        ("a parameter file", b"graine 5\n", UNREADABLE),
        ("cut short", good[:-3], UNREADABLE),
        ("one flipped bit", bytes(flipped), UNREADABLE),
    ]
    shutil.copy(tmp_path / "good.tsd", tmp_path / "bad.tsd")
    for what, data, message in cases:
        (tmp_path / "bad.chk").write_bytes(data)
        for directory in (None, tmp_path / ("branch-" + what) / "deeper"):
            with pytest.raises(tessara.Error) as raised:
                tessara.Simulation.load(tmp_path / "bad.chk", directory=directory)
            assert raised.value.message == message, what
            assert str(raised.value).startswith("tessara: erreur fatale : " + message)
        # The branch's directories, made for it, are gone again.
        assert not (tmp_path / ("branch-" + what)).exists(), what
        # Changes read the checkpoint first: the same error.
        with pytest.raises(tessara.Error) as raised:
            tessara.Simulation.load(tmp_path / "bad.chk", parametre3=5)
        assert raised.value.message == message, what
    assert read_bytes(tmp_path / "bad.tsd") == read_bytes(tmp_path / "good.tsd")
    # Nothing there, or a directory.
    (tmp_path / "a directory.chk").mkdir()
    for path in (tmp_path / "absent.chk", tmp_path / "a directory.chk"):
        with pytest.raises(FileNotFoundError):
            tessara.Simulation.load(path)
    # Without the history beside it.
    os.remove(tmp_path / "good.tsd")
    with pytest.raises(tessara.Error) as raised:
        tessara.Simulation.load(good_path, directory=tmp_path / "branch")
    assert raised.value.message == NO_HISTORY
    assert "good.tsd" in raised.value.detail
    assert read_bytes(good_path) == good
    assert not (tmp_path / "branch").exists()
    # A directory that was there stays, whatever the load did.
    (tmp_path / "kept").mkdir()
    with pytest.raises(tessara.Error):
        tessara.Simulation.load(good_path, directory=tmp_path / "kept")
    assert (tmp_path / "kept").is_dir()


def test_a_run_that_cannot_be_saved_raises_and_goes_on(tmp_path, binary_run):
    expected = binary_run("bits")
    sim = tessara.Simulation(reference_tso("bits"), directory=tmp_path / "run")
    sim.step(3)
    (tmp_path / "taken.chk").mkdir()
    for path in (tmp_path / "no" / "such" / "dir.chk", tmp_path / "taken.chk"):
        with pytest.raises(tessara.Error) as raised:
            sim.save(path)
        assert raised.value.message == WRITING
        assert sim.state is tessara.State.RUNNING
    sim.run()
    sim.close()
    assert read_bytes(sim.curve_file) == read_bytes(expected)
    with pytest.raises(tessara.Error):
        sim.save(tmp_path / "closed.chk")
    assert not (tmp_path / "closed.chk").exists()


def test_the_program_and_the_module_read_each_others_checkpoints(tmp_path, binary_run):
    reference = binary_run("scenario3")
    expected = read_bytes(reference)
    # Saved from Python, resumed by the program in place.
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path / "py")
    sim.step(17)
    sim.save(pathlib.Path(tmp_path / "py" / "scenario3.chk"))
    sim.close()
    r = subprocess.run([TESSARA, "--resume", "scenario3.chk"], cwd=tmp_path / "py", capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert read_bytes(tmp_path / "py" / "scenario3.tsd") == expected

    # Written by the program at its year limit, loaded from Python with a
    # later one: the years from the checkpoint on are in curves(), the
    # earlier ones in the file.
    program = tmp_path / "program"
    program.mkdir()
    (program / "scenario3.tso").write_text("nb_periodes_de_vie 25\n" + open(reference_tso("scenario3")).read())
    r = subprocess.run([TESSARA, "--checkpoint-every", "100", "scenario3.tso"], cwd=program, capture_output=True,
                       text=True)
    assert r.returncode == 0, r.stderr
    go_on = tessara.Simulation.load(program / "scenario3.chk", directory=tmp_path / "branch",
                                    nb_periodes_de_vie=limit("scenario3"))
    go_on.run()
    curves = go_on.curves()
    go_on.close()
    assert read_bytes(tmp_path / "branch" / "scenario3.tsd") == expected
    numpy.testing.assert_array_equal(curves.values, tessara.read_curves(reference).values[25:])

# SPDX-License-Identifier: GPL-3.0-or-later
"""tessara.examples: the example files come with the module (the copy a
build or an install made, not the checkout's), and run."""
import os

import pytest

import tessara
from tessara import examples

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def test_every_example_of_the_tree_is_shipped_and_the_same():
    attendus = []
    source = os.path.join(ROOT, "examples")
    for dossier, _, fichiers in os.walk(source):
        for f in fichiers:
            if f.endswith((".tso", ".exp", ".py", ".ipynb", ".cpp")) or (f == "CMakeLists.txt" and dossier != source):
                attendus.append(os.path.relpath(os.path.join(dossier, f), source).replace(os.sep, "/"))
    assert examples.names() == sorted(attendus)
    for nom in attendus:
        assert not examples.path(nom).startswith(os.path.realpath(source))
        with open(examples.path(nom), "rb") as a, open(os.path.join(source, nom), "rb") as b:
            assert a.read() == b.read(), nom


def test_an_unknown_name_says_which_exist():
    with pytest.raises(FileNotFoundError, match="optimiseur_bits.tso"):
        examples.path("optimiseur_bit.tso")
    with pytest.raises(FileNotFoundError):
        examples.path("__init__.py")


def test_a_shipped_parameter_file_runs(tmp_path):
    sim = tessara.Simulation(examples.path("optimiseur_bits.tso"), directory=tmp_path, seed=5)
    sim.step(3)
    assert sim.year == 3
    copie = examples.copy("scenarios/echange.py", tmp_path / "ici")
    assert copie == str(tmp_path / "ici" / "echange.py") and os.path.isfile(copie)

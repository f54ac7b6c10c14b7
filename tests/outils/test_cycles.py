# SPDX-License-Identifier: GPL-3.0-or-later
"""scripts/cycles.py on small trees of its own: both forms of include are
read, and the table of allowed edges holds only the edges there are."""
import os
import subprocess
import sys

CYCLES = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "cycles.py")


def arbre(racine, fichiers):
    for chemin, texte in fichiers.items():
        chemin = os.path.join(racine, chemin)
        os.makedirs(os.path.dirname(chemin), exist_ok=True)
        with open(chemin, "w") as f:
            f.write(texte)


def cycles(racine):
    r = subprocess.run([sys.executable, CYCLES, "--racine", str(racine)], capture_output=True, text=True)
    return r.returncode, r.stdout


def test_an_include_in_angle_brackets_of_a_header_of_the_project_counts(tmp_path):
    # base including the model is against the layers, whichever the form;
    # <vector> is the system's and makes no edge.
    for forme in ('"model/groupe.h"', "<model/groupe.h>"):
        arbre(tmp_path / forme[0], {
            "src/model/groupe.h": "#pragma once\n#include <vector>\n",
            "src/base/erreur.cpp": "#include %s\n" % forme,
        })
        statut, sortie = cycles(tmp_path / forme[0])
        assert statut == 1
        assert "edge: base -> model   <- not allowed by the layers" in sortie, (forme, sortie)
        assert "-> vector" not in sortie


def test_a_cycle_through_the_plug_in_interface_is_found(tmp_path):
    arbre(tmp_path, {
        "include/tessara/scenario.h": '#pragma once\n#include "run/pilote.h"\n',
        "src/run/pilote.h": "#pragma once\n#include <tessara/scenario.h>\n",
    })
    statut, sortie = cycles(tmp_path)
    assert statut == 1
    assert "files: run/pilote <-> tessara/scenario   <- new" in sortie
    assert "edge: tessara -> run   <- not allowed by the layers" in sortie


def test_an_allowed_edge_no_include_makes_is_reported(tmp_path):
    arbre(tmp_path, {"src/genetics/genes.cpp": "#include <vector>\n"})
    statut, sortie = cycles(tmp_path)
    assert statut == 1
    assert "edge: genetics -> base   <- allowed but no include makes it" in sortie


def test_this_tree_keeps_its_layers():
    statut, sortie = cycles(os.path.join(os.path.dirname(CYCLES), ".."))
    assert statut == 0, sortie

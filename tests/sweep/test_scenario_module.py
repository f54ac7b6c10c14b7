# SPDX-License-Identifier: GPL-3.0-or-later
"""A sweep of a user's scenario module, as docs/scenarios.md tells it: the
tool is given a `tessara` that loads the module (a wrapper beside a link to
tessara-sweep-run), and every run runs the module's scenario."""

import csv
import os
import stat

import pytest

from conftest import TESSARA, need, sweep

MODULE = os.path.join(os.environ.get("TESSARA_BUILD_DIR", ""), "tests", "modules", "gene_favorable.so")
REFERENCE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "reference", "scenario6",
                         "scenario6.tso")


def test_a_sweep_runs_a_modules_scenario_through_a_wrapper(tmp_path):
    need("parallel")
    if not os.path.isfile(MODULE):
        pytest.skip("no scenario module built beside this tessara (TESSARA_BUILD_DIR)")
    wrapper = tmp_path / "bin"
    wrapper.mkdir()
    os.symlink(os.path.join(os.path.dirname(os.path.abspath(TESSARA)), "tessara-sweep-run"),
               wrapper / "tessara-sweep-run")
    (wrapper / "tessara").write_text('#!/bin/sh\nexec "%s" --scenario-module "%s" "$@"\n'
                                     % (os.path.abspath(TESSARA), MODULE))
    (wrapper / "tessara").chmod(stat.S_IRWXU)
    base = open(REFERENCE).read().replace("\nscenario 6\n", "\nscenario 106\n")
    assert "\nscenario 106\n" in base
    (tmp_path / "base.tso").write_text(base)
    (tmp_path / "favorable.exp").write_text(
        "base base.tso\nset nb_periodes_de_vie 10\nvary parametre1 0 30\nreplicates 2\nseed 11\n")

    tessara = str(wrapper / "tessara")
    sweep("prepare", tmp_path / "favorable.exp", tmp_path / "favorable", "--tessara", tessara)
    sweep("run", tmp_path / "favorable", "--jobs", "2", "--tessara", tessara)
    sweep("collect", tmp_path / "favorable", "--tessara", tessara)
    runs = os.listdir(tmp_path / "favorable" / "runs")
    assert len(runs) == 4
    for run in runs:
        with open(tmp_path / "favorable" / "runs" / run / "tessara.mem") as f:
            assert f.read().split("\t")[17] == "106", run
    with open(tmp_path / "favorable" / "results" / "runs.csv") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == 4
    # Without the module the same experiment's runs fail: the wrapper is what runs them.
    (wrapper / "tessara").write_text('#!/bin/sh\nexec "%s" "$@"\n' % os.path.abspath(TESSARA))
    sweep("prepare", tmp_path / "favorable.exp", tmp_path / "sans", "--tessara", tessara)
    r = sweep("run", tmp_path / "sans", "--jobs", "2", "--tessara", tessara, check=False)
    assert r.returncode == 1, r.stdout + r.stderr


def test_a_modules_own_columns_are_named_in_the_sweeps_tables(tmp_path):
    """The columns a module's scenario records after the built-in ones carry
    their names in the tables (the tool asks the wrapper's --colonnes)."""
    need("parallel")
    module = os.path.join(os.path.dirname(MODULE), "mesures.so")
    if not os.path.isfile(module):
        pytest.skip("no scenario module built beside this tessara (TESSARA_BUILD_DIR)")
    wrapper = tmp_path / "bin"
    wrapper.mkdir()
    os.symlink(os.path.join(os.path.dirname(os.path.abspath(TESSARA)), "tessara-sweep-run"),
               wrapper / "tessara-sweep-run")
    (wrapper / "tessara").write_text('#!/bin/sh\nexec "%s" --scenario-module "%s" "$@"\n'
                                     % (os.path.abspath(TESSARA), module))
    (wrapper / "tessara").chmod(stat.S_IRWXU)
    (tmp_path / "base.tso").write_text(open(REFERENCE).read().replace("\nscenario 6\n", "\nscenario 160\n"))
    (tmp_path / "mesures.exp").write_text("base base.tso\nset nb_periodes_de_vie 5\nvary parametre1 0 30\nreplicates 1\nseed 3\n")
    tessara = str(wrapper / "tessara")
    sweep("prepare", tmp_path / "mesures.exp", tmp_path / "mesures", "--tessara", tessara)
    sweep("run", tmp_path / "mesures", "--jobs", "2", "--tessara", tessara)
    sweep("collect", tmp_path / "mesures", "--tessara", tessara)
    with open(tmp_path / "mesures" / "results" / "curves.csv") as f:
        rows = list(csv.DictReader(f))
    assert rows and {"effectif_vu", "recompte", "groupes", "favorables"} <= set(rows[0])
    assert all(int(r["effectif_vu"]) > 0 and r["recompte"] == r["effectif_vu"] for r in rows)

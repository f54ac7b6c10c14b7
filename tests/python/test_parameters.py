# SPDX-License-Identifier: GPL-3.0-or-later
"""Parameters as Python sees them: a file read as the program reads it, a
dict with the keys that have a value in code left out, changes on top of
either, and the key and column tables the program itself answers with."""

import glob
import os
import re
import subprocess
import tempfile

import numpy
import pytest

import tessara
from conftest import REFERENCES, ROOT, TESSARA, read_bytes, reference_tso, run_binary, with_seed

EXAMPLES = sorted(glob.glob(os.path.join(ROOT, "examples", "*.tso")))
CASES = sorted(glob.glob(os.path.join(REFERENCES, "*", "*.tso")))


def program_table(*arguments):
    """A table the program prints (--cles, --colonnes FILE): header, rows."""
    r = subprocess.run([TESSARA] + list(arguments), capture_output=True, text=True, check=True)
    rows = [line.split("\t") for line in r.stdout.splitlines()]
    return rows[0], rows[1:]


def test_a_file_read_as_a_dict_makes_the_files_run(tmp_path, binary_run):
    expected = binary_run("scenario3")
    values = tessara.read_parameters(reference_tso("scenario3"))
    assert list(values)[:2] == ["niveau_affichage", "simulation"]
    sim = tessara.Simulation(values, directory=tmp_path)
    sim.run()
    sim.close()
    assert read_bytes(tmp_path / "tessara.tsd") == read_bytes(expected)
    assert sim.parameters == values


def test_the_reader_s_rules_hold_in_the_dict(tmp_path):
    # The first line of a key decides; locus4 is not read without locus3;
    # an optimiser reads no scenario.
    text = open(reference_tso("scenario3")).read()
    text = re.sub(r"(?m)^locus3 .*$", "", text)
    (tmp_path / "r.tso").write_text("age_max 41\n" + text + "\nlocus4 2\n")
    values = tessara.read_parameters(tmp_path / "r.tso")
    assert values["age_max"] == 41
    assert "locus3" not in values and "locus4" not in values
    assert "scenario" not in tessara.read_parameters(reference_tso("bits"))
    with pytest.raises(FileNotFoundError):
        tessara.read_parameters(tmp_path / "absent.tso")
    (tmp_path / "bad.tso").write_text(text.replace("taux_mutation ", "taux_mutation -1 #"))
    with pytest.raises(ValueError, match="taux_mutation"):
        tessara.read_parameters(tmp_path / "bad.tso")


@pytest.mark.parametrize("make", [
    lambda v: v,
    lambda v: {k: numpy.int32(x) for k, x in v.items()},
    lambda v: {k: numpy.int64(x) for k, x in v.items()},
    lambda v: {k: numpy.array([x])[0] for k, x in v.items()},
], ids=["int", "numpy.int32", "numpy.int64", "array item"])
def test_changes_on_top_of_a_file_or_a_dict_with_numpy_integers(make, tmp_path):
    text = with_seed(open(reference_tso("scenario3")).read(), 5)
    changed = text.replace("nb_periodes_de_vie ", "nb_periodes_de_vie 40 #").replace("parametre3 ", "parametre3 150 #")
    (tmp_path / "changed.tso").write_text(changed)
    expected = run_binary(str(tmp_path / "changed.tso"), str(tmp_path / "binary"))
    (tmp_path / "base.tso").write_text(text)
    changes = make({"nb_periodes_de_vie": 40, "parametre3": 150})
    from_file = tessara.Simulation(tmp_path / "base.tso", directory=tmp_path / "file", **changes)
    from_dict = tessara.Simulation(make(tessara.read_parameters(tmp_path / "base.tso")),
                                   directory=tmp_path / "dict", **changes)
    for sim in (from_file, from_dict):
        assert sim.run() is tessara.State.YEAR_LIMIT and sim.year == 40
        assert sim.parameters["parametre3"] == 150
        sim.close()
        assert read_bytes(sim.curve_file) == read_bytes(expected)


def test_a_dict_may_leave_out_the_keys_with_a_value_in_code(tmp_path):
    in_code = {k.name: k.in_code for k in tessara.keys() if k.in_code is not None}
    assert in_code == {"niveau_affichage": 0, "sauve_periode": 1, "photo_periode": 0, "aff_periode": 1,
                       "convergence": 0}
    values = {k: v for k, v in tessara.read_parameters(reference_tso("bits")).items() if k not in in_code}
    sim = tessara.Simulation(values, directory=tmp_path, nb_periodes_de_vie=12)
    assert sim.run() is tessara.State.YEAR_LIMIT
    # A curve line every year, nothing else written but the curve file.
    assert len(sim.curves()) == 13
    assert {**values, **in_code, "nb_periodes_de_vie": 12}.items() <= sim.parameters.items()
    sim.close()
    assert os.listdir(tmp_path) == ["tessara.tsd"]
    # A key of the model stays mandatory.
    del values["age_max"]
    with pytest.raises(ValueError, match="age_max"):
        tessara.Simulation(values, directory=tmp_path / "sans_age")


def test_the_key_table_is_the_programs():
    header, rows = program_table("--cles")
    keys = tessara.keys()
    assert header == ["key", "meaning", "unit", "default", "min", "max", "in_code", "used_by"]
    assert len(keys) == len(rows)
    for k, row in zip(keys, rows):
        assert [k.name, k.meaning, k.unit, k.default, str(k.min), str(k.max),
                "" if k.in_code is None else str(k.in_code), k.used_by] == row
    assert keys[0].name == "niveau_affichage" and keys[-1].name == "graine"
    pytest.importorskip("pandas")
    frame = keys.to_pandas()
    assert list(frame.columns) == list(tessara.Key._fields) and len(frame) == len(rows)


@pytest.mark.parametrize("tso", EXAMPLES + CASES, ids=lambda p: os.path.basename(p))
def test_one_set_of_column_names_for_every_output(tso):
    # The program's table, the module's, a run's curves and a file read
    # back all name the same columns, in names pandas and R take as they are.
    header, rows = program_table("--colonnes", tso)
    assert header == ["name", "former", "meaning"]
    names = tessara.columns(tso)
    assert names == [r[0] for r in rows]
    assert [tuple(c) for c in tessara.column_table(tso)] == [tuple(r) for r in rows]
    assert names[0] == "year" and len(set(names)) == len(names)
    assert all(re.fullmatch(r"[a-z][a-z0-9_]*", n) for n in names), names
    with tessara.Simulation(tso, nb_periodes_de_vie=2, seed=1) as sim:
        sim.run()
        assert sim.curves().columns == names
        curve_file = sim.curve_file
        sim.close()
        assert tessara.read_curves(curve_file, parameters=tso).columns == names


def test_older_sweep_tables_rename_through_the_former_names():
    pandas = pytest.importorskip("pandas")
    tso = os.path.join(ROOT, "examples", "scenario3_echange.tso")
    old = pandas.DataFrame({"year": [0, 1], "locus2": [10, 11], "locus3": [20, 21], "distance": [5, 6]})
    renamed = old.rename(columns={c.former: c.name for c in tessara.column_table(tso) if c.former})
    assert list(renamed.columns) == tessara.columns(tso)


@pytest.mark.parametrize("seed", [-1, 2**31, 2**64, 1.5, "3", True, numpy.float32(2)])
def test_a_refused_seed_is_a_value_error_that_leaves_no_directory(seed, tmp_path, monkeypatch):
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path))
    with pytest.raises(ValueError, match="seed"):
        tessara.Simulation(reference_tso("bits"), seed=seed)
    assert os.listdir(tmp_path) == []
    # A seed from numpy is a seed.
    assert tessara.Simulation(reference_tso("bits"), seed=numpy.uint32(2**31 - 1)).seed == 2**31 - 1

# SPDX-License-Identifier: GPL-3.0-or-later
"""The table of individuals: ``Simulation.individuals()`` at a year is the
block of that year in BASE.tsi written by ``tessara --individus N`` with the
same seed (two paths to one table); one row per genome; reading or writing
it changes nothing of the run (its curve file stays the reference's)."""

import os
import shutil
import subprocess

import numpy
import pytest

import tessara
from conftest import REFERENCES, TESSARA, read_bytes, reference_tso

# The tables compare as DataFrames.
pytest.importorskip("pandas")

BUILT_IN = ["year", "group", "individual", "age", "male", "vitality", "score", "coalition"]


def read_tsi(path):
    """(header, int rows) of a BASE.tsi."""
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = numpy.array([[int(v) for v in line.split("\t")] for line in f], dtype=numpy.int64)
    return header, rows


def test_individuals_are_the_program_table_of_that_year(tmp_path):
    case = "scenario6"
    binary = tmp_path / "binary"
    binary.mkdir()
    shutil.copy(reference_tso(case), binary)
    r = subprocess.run([TESSARA, "--individus", "5", case + ".tso"], cwd=binary, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert read_bytes(binary / (case + ".tsd")) == read_bytes(os.path.join(REFERENCES, case, case + ".tsd"))
    header, rows = read_tsi(binary / (case + ".tsi"))
    assert header[:len(BUILT_IN)] == BUILT_IN
    # Every declared gene, shown on a curve or not.
    assert header[len(BUILT_IN):] == ["sexe", "favorable", "un_gene", "temoin"]
    years = sorted(set(rows[:, 0]))
    assert years == list(range(0, years[-1] + 1, 5)) and len(years) >= 5

    sim = tessara.Simulation(reference_tso(case), directory=tmp_path / "python")
    for year in years:
        sim.step(year - sim.year)
        assert sim.year == year
        table = sim.individuals()
        assert list(table.columns) == header
        assert numpy.array_equal(table.to_numpy(), rows[rows[:, 0] == year])
        assert len(table) == sim.genomes().shape[0]
        # Within a group, places run 0, 1, 2...
        for _, g in table.groupby("group"):
            assert list(g["individual"]) == list(range(len(g)))
    sim.run()
    assert numpy.array_equal(sim.curves().values,
                             tessara.read_curves(os.path.join(REFERENCES, case, case + ".tsd")).values)


@pytest.mark.parametrize("value", ["0", "-3", "x", ""])
def test_a_period_that_is_no_number_of_years_is_a_usage_error(value, tmp_path):
    shutil.copy(reference_tso("scenario6"), tmp_path)
    r = subprocess.run([TESSARA, "--individus", value, "scenario6.tso"], cwd=tmp_path, capture_output=True, text=True)
    assert r.returncode == 2
    assert "--individus" in r.stderr
    assert not os.path.exists(tmp_path / "scenario6.tsd")


def test_without_pandas_a_structured_array(tmp_path, monkeypatch):
    import builtins
    real = builtins.__import__

    def no_pandas(name, *args, **kwargs):
        if name == "pandas":
            raise ImportError(name)
        return real(name, *args, **kwargs)

    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path)
    sim.step(2)
    expected = sim.individuals()
    monkeypatch.setattr(builtins, "__import__", no_pandas)
    table = sim.individuals()
    assert table.dtype.names == tuple(expected.columns)
    for name in table.dtype.names:
        assert numpy.array_equal(table[name], expected[name].to_numpy())

# SPDX-License-Identifier: GPL-3.0-or-later
"""A scenario's own columns (tessara.Scenario.columns and record): written
after the built-in columns of the curve file, which stay the reference's
byte for byte; named in curves(), columns(), column_table() and
read_curves(parameters=, scenario=); values agree with a recount; a record
that cannot be made fails the run plainly."""

import os

import numpy
import pytest

import tessara
from conftest import REFERENCES, read_bytes, reference_tso
from test_scenarios import example


def measured(base):
    """`base` (a scenario class) with measures of the population."""

    class Measured(base):
        columns = ["size_seen", ("recount", "individuals, the groups' sizes summed"), "groups", "in_coalition"]

        def record(self, population, run):
            recount = sum(len(g) for g in population)
            coalition = sum(1 for g in population for i in g if i.coalition != 0)
            return [population.size, recount, len(population), coalition]

    return Measured


def test_own_columns_follow_the_built_in_ones_which_stay_the_references(tmp_path):
    scenario = measured(example().Exchange)()
    tso = reference_tso("scenario3")
    names = tessara.columns(tso, scenario=scenario)
    built_in = tessara.columns(tso)
    assert names == built_in + ["size_seen", "recount", "groups", "in_coalition"]
    table = {c.name: c.meaning for c in tessara.column_table(tso, scenario=scenario)}
    assert table["recount"] == "individuals, the groups' sizes summed"

    sim = tessara.Simulation(tso, directory=tmp_path, scenario=scenario)
    assert sim.run() is tessara.State.YEAR_LIMIT
    curves = sim.curves()
    sim.close()
    assert curves.columns == names
    reference = tessara.read_curves(os.path.join(REFERENCES, "scenario3", "scenario3.tsd"), parameters=tso)
    width = len(built_in)
    assert numpy.array_equal(curves.values[:, :width], reference.values)
    assert (curves["size_seen"] > 0).all()
    assert numpy.array_equal(curves["recount"], curves["size_seen"])
    assert (curves["groups"] > 0).all()
    assert (curves["in_coalition"] <= curves["size_seen"]).all() and curves["in_coalition"].max() > 0

    # The file holds the same lines, and reads back under the same names.
    again = tessara.read_curves(sim.curve_file, parameters=tso, scenario=scenario)
    assert again.columns == names
    assert numpy.array_equal(again.values, curves.values)
    lines = read_bytes(sim.curve_file).splitlines()
    wanted = read_bytes(os.path.join(REFERENCES, "scenario3", "scenario3.tsd")).splitlines()
    assert [b"\t".join(line.split(b"\t")[:width]) for line in lines] == wanted


class Counting(tessara.Scenario):
    number = 150
    columns = ["members"]

    def record(self, population, run):
        return [population.size]


@pytest.mark.parametrize("body, message", [
    (lambda self, p, r: [1, 2], "record returned 2 values for 1 columns"),
    (lambda self, p, r: 7, "record must return a sequence of ints"),
    (lambda self, p, r: ["x"], "the hook must return an int"),
    (lambda self, p, r: [r.draw(3)], "tirage pendant un releve"),
])
def test_a_record_that_cannot_be_made_fails_the_run(body, message, tmp_path):
    scenario = type("Bad", (Counting,), {"record": body})()
    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=scenario)
    with pytest.raises(tessara.Error, match=message):
        sim.run()


@pytest.mark.parametrize("columns, error, message", [
    (["Kin"], ValueError, "colonne \"Kin\""),
    (["distance"], ValueError, "colonne \"distance\" deja prise"),
    (["a", "a"], ValueError, "colonne \"a\" deja prise"),
    ("abc", TypeError, "a list of names"),
])
def test_columns_that_cannot_be_recorded_are_refused_before_the_run(columns, error, message, tmp_path):
    scenario = type("Named", (Counting,), {"columns": columns})()
    with pytest.raises(error, match=message):
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=scenario)
    assert not os.path.exists(tmp_path / "scenario6.tsd")


def test_columns_without_record_say_so():
    class NoRecord(tessara.Scenario):
        columns = ["x"]

    with pytest.raises(TypeError, match="declares columns without record"):
        tessara.columns(reference_tso("scenario6"), scenario=NoRecord())

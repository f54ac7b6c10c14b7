# SPDX-License-Identifier: GPL-3.0-or-later
"""Old runs load the same way: curve files and run logs written by the
program read as numbers, broken files refused with their line."""

import glob
import os

import numpy
import pytest

import tessara
from conftest import REFERENCES


@pytest.mark.parametrize("tsd", sorted(glob.glob(os.path.join(REFERENCES, "*", "*.tsd"))),
                         ids=lambda p: os.path.basename(p))
def test_reference_curve_files_read_as_their_lines(tsd):
    curves = tessara.read_curves(tsd)
    lines = [l.split("\t") for l in open(tsd).read().splitlines()]
    assert curves.values.shape == (len(lines), len(lines[0]))
    assert curves.columns[0] == "year"
    numpy.testing.assert_array_equal(curves["year"], [int(l[0]) for l in lines])
    numpy.testing.assert_array_equal(curves.values[-1], [int(v) for v in lines[-1]])
    # Names, as a DataFrame's: iterating gives them, a wrong one says which exist.
    assert list(curves) == curves.columns and "year" in curves
    with pytest.raises(KeyError, match="year"):
        curves["pas_une_colonne"]


def test_reference_run_log_reads_as_named_fields():
    log = tessara.read_runlog(os.path.join(REFERENCES, "bits"))
    names = open(os.path.join(REFERENCES, "bits", "tessara.sgn")).readline().split()
    values = open(os.path.join(REFERENCES, "bits", "tessara.mem")).readline().split()
    assert len(log) == 1
    assert list(log[0]) == names
    assert [log[0][n] for n in names] == [int(v) for v in values]


@pytest.mark.parametrize("content, where", [
    (b"0\t1\t2\n1\t2\n", r":2: 2 values where line 1 has 3"),
    (b"0\t1\nun\tdeux\n", r":2: not a curve line \('un'"),
    (b"0\t1\n\n1\t1_0\n", r":3: not a curve line \('1_0'"),
    (b"0\t1\n0\t99999999999999999999999\n", r":2: 99999999999999999999999 does not fit in 64 bits"),
    (b"0\t1\n1\t2\n\x89PNG\r\n\x1a\n\xff\xfe\n", r":3: not a curve line \(bytes that are not text\)"),
])
def test_broken_curve_files_are_refused_with_their_line(content, where, tmp_path):
    (tmp_path / "x.tsd").write_bytes(content)
    with pytest.raises(ValueError, match=where):
        tessara.read_curves(tmp_path / "x.tsd")


def test_curve_files_are_named_by_their_runs_parameters_or_by_position(tmp_path):
    tsd = os.path.join(REFERENCES, "scenario3", "scenario3.tsd")
    named = tessara.read_curves(tsd, parameters=os.path.join(REFERENCES, "scenario3", "scenario3.tso"))
    assert named.columns == tessara.columns(os.path.join(REFERENCES, "scenario3", "scenario3.tso"))
    by_position = tessara.read_curves(tsd)
    assert by_position.columns == ["year"] + ["c%d" % k for k in range(1, len(named.columns))]
    numpy.testing.assert_array_equal(named.values, by_position.values)
    # Parameters that record other columns do not name this file.
    with pytest.raises(ValueError, match="column names"):
        tessara.read_curves(tsd, parameters=os.path.join(REFERENCES, "bits", "bits.tso"))
    with pytest.raises(ValueError, match="not both"):
        tessara.read_curves(tsd, columns=named.columns, parameters=os.path.join(REFERENCES, "bits", "bits.tso"))


def test_to_pandas_keeps_names_and_values():
    pandas = pytest.importorskip("pandas")
    tsd = os.path.join(REFERENCES, "bits", "bits.tsd")
    frame = tessara.read_curves(tsd).to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns)[0] == "year" and len(frame) == len(open(tsd).readlines())
    assert tessara.read_runlog(os.path.join(REFERENCES, "bits")).to_pandas().shape[0] == 1

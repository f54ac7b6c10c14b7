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
    assert curves.columns[0] == "annee"
    numpy.testing.assert_array_equal(curves["annee"], [int(l[0]) for l in lines])
    numpy.testing.assert_array_equal(curves.values[-1], [int(v) for v in lines[-1]])
    # Names, as a DataFrame's: iterating gives them, a wrong one says which exist.
    assert list(curves) == curves.columns and "annee" in curves
    with pytest.raises(KeyError, match="annee"):
        curves["pas_une_colonne"]


def test_reference_run_log_reads_as_named_fields():
    log = tessara.read_runlog(os.path.join(REFERENCES, "bits"))
    names = open(os.path.join(REFERENCES, "bits", "tessara.sgn")).readline().split()
    values = open(os.path.join(REFERENCES, "bits", "tessara.mem")).readline().split()
    assert len(log) == 1
    assert list(log[0]) == names
    assert [log[0][n] for n in names] == [int(v) for v in values]


@pytest.mark.parametrize("content, where", [("0\t1\t2\n1\t2\n", r"rows of \[2, 3\]"),
                                            ("0\t1\nun\tdeux\n", ":2:")])
def test_broken_curve_files_are_refused(content, where, tmp_path):
    (tmp_path / "x.tsd").write_text(content)
    with pytest.raises(ValueError, match=where):
        tessara.read_curves(tmp_path / "x.tsd")


def test_to_pandas_keeps_names_and_values():
    pandas = pytest.importorskip("pandas")
    tsd = os.path.join(REFERENCES, "bits", "bits.tsd")
    frame = tessara.read_curves(tsd).to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns)[0] == "annee" and len(frame) == len(open(tsd).readlines())
    assert tessara.read_runlog(os.path.join(REFERENCES, "bits")).to_pandas().shape[0] == 1

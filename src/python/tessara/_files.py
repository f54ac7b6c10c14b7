# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of a run read as numbers: its curve file (Curves) and the run
log of a directory."""

import os
import re

import numpy

from ._tables import Table

_INTEGER = re.compile(r"[-+]?[0-9]+\Z")
_INT64_MIN, _INT64_MAX = -(2 ** 63), 2 ** 63 - 1


class Curves:
    """The yearly summary: ``values`` (numpy int64, one row per recorded year)
    and ``columns`` (their names, "year" first). ``curves["name"]`` is one
    column; iterating gives the names, as a pandas DataFrame does."""

    def __init__(self, columns, values):
        self.columns = list(columns)
        self.values = numpy.asarray(values, dtype=numpy.int64).reshape(-1, len(self.columns))

    def __getitem__(self, name):
        if name not in self.columns:
            raise KeyError("no column %r; the columns are %s" % (name, self.columns))
        return self.values[:, self.columns.index(name)]

    def __iter__(self):
        return iter(self.columns)

    def __contains__(self, name):
        return name in self.columns

    def __len__(self):
        return len(self.values)

    def __repr__(self):
        return "Curves(%d years x %s)" % (len(self.values), self.columns)

    def to_pandas(self):
        """The curves as a pandas DataFrame (needs pandas)."""
        import pandas
        return pandas.DataFrame(self.values, columns=self.columns)


def _curve_line(path, number, raw):
    """The integers of one line of a curve file; ValueError naming the line."""
    try:
        fields = raw.decode("ascii").split()
    except UnicodeDecodeError:
        raise ValueError("%s:%d: not a curve line (bytes that are not text): %r" % (path, number, raw[:60])) from None
    row = []
    for field in fields:
        if not _INTEGER.match(field):
            raise ValueError("%s:%d: not a curve line (%r is not an integer): %r" % (path, number, field, raw[:60]))
        value = int(field)
        if not _INT64_MIN <= value <= _INT64_MAX:
            raise ValueError("%s:%d: %s does not fit in 64 bits" % (path, number, field))
        row.append(value)
    return row


def read_curves(path, columns=None, parameters=None, scenario=None):
    """Reads a curve file (.tsd) as Curves. The file does not name its
    columns: ``parameters`` (the run's parameter file or dict) names them as
    the run did, or ``columns`` gives the names (e.g. a run's
    ``curves().columns``); else they are "year", "c1", "c2"... With
    ``parameters``, a user's ``scenario`` object (tessara.Scenario) names its
    own columns after the built-in ones. A line that is
    not a curve line raises ValueError with its number."""
    if parameters is not None:
        if columns is not None:
            raise ValueError("read_curves: give columns or parameters, not both")
        from ._parameters import columns as columns_of
        columns = columns_of(parameters, scenario)
    path = os.fspath(path)
    rows = []
    with open(path, "rb") as f:
        for number, raw in enumerate(f, 1):
            row = _curve_line(path, number, raw)
            if row:
                rows.append((number, row))
    width = len(rows[0][1]) if rows else (len(columns) if columns else 1)
    for number, row in rows:
        if len(row) != width:
            raise ValueError("%s:%d: %d values where line %d has %d" % (path, number, len(row), rows[0][0], width))
    if columns is None:
        columns = ["year"] + ["c%d" % k for k in range(1, width)]
    if len(columns) != width:
        raise ValueError("%s: lines of %d values, %d column names %s" % (path, width, len(columns), list(columns)))
    return Curves(columns, numpy.array([row for _, row in rows], dtype=numpy.int64).reshape(-1, width))


class Runlog(Table):
    """The run log: one dict per run (the line of "tessara.mem", named by
    "tessara.sgn"), with ``to_pandas()``."""


def read_runlog(directory):
    """Reads "tessara.sgn" (field names) and "tessara.mem" (one line per run)
    of ``directory`` as a Runlog: a list of dicts of integers."""
    directory = os.fspath(directory)
    with open(os.path.join(directory, "tessara.sgn")) as f:
        names = f.readline().split()
    log = Runlog()
    with open(os.path.join(directory, "tessara.mem")) as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            values = line.split()
            if len(values) != len(names):
                raise ValueError("tessara.mem:%d: %d fields, tessara.sgn names %d" % (number, len(values), len(names)))
            log.append(dict(zip(names, (int(v) for v in values))))
    return log

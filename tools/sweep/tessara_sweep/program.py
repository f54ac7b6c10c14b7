# SPDX-License-Identifier: GPL-3.0-or-later
"""What the tool asks of the tessara program an experiment runs with: its key
table (`tessara --cles`), the columns a run records (`tessara --colonnes
RUN.tso`) and its version (`tessara --version`). The tool keeps no copy of
these: one set of names, the program's.
"""

import os
import subprocess

from .errors import SweepError


class Key:
    __slots__ = ("name", "minimum", "maximum")

    def __init__(self, name, minimum, maximum):
        self.name = name
        self.minimum = minimum
        self.maximum = maximum


class Column:
    """A column of a run's curve file: its name, and the name the experiment
    tool gave it before the columns had one name everywhere (locus2 for the
    gene at locus 2)."""

    __slots__ = ("name", "former", "meaning")

    def __init__(self, name, former, meaning=""):
        self.name = name
        self.former = former
        self.meaning = meaning

    def __eq__(self, other):
        return isinstance(other, Column) and (self.name, self.former) == (other.name, other.former)

    def __hash__(self):
        return hash((self.name, self.former))

    def __repr__(self):
        return "Column(%r, %r)" % (self.name, self.former)


class Refused(SweepError):
    """The program refuses a parameter file: a run of it stops at once."""


def _ended(code):
    return "killed by signal %d" % -code if code < 0 else "exit %d" % code


def _first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return ""


class Program:
    """One tessara program; each of its tables is asked for once."""

    def __init__(self, path):
        self.path = path
        self._keys = None
        self._version = False

    def _ask(self, *args):
        """(exit status, stdout, stderr) of the program with these arguments."""
        try:
            r = subprocess.run([self.path] + list(args), stdin=subprocess.DEVNULL, capture_output=True)
        except OSError as e:
            raise SweepError("%s: cannot run it: %s (give a tessara with --tessara)" % (self.path, e.strerror))
        return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")

    def _table(self, option, *args):
        """The rows of a TSV table the program prints, each a dict by its
        header's names, with their line numbers."""
        code, out, err = self._ask(option, *args)
        if code != 0:
            raise SweepError("%s %s: %s: %s" % (self.path, option, _ended(code), _first_line(err) or "no message"))
        return self._rows(option, out)

    def _rows(self, option, out):
        lines = out.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        header = lines[0].split("\t") if lines else []
        rows = []
        for number, line in enumerate(lines[1:], 2):
            cells = line.split("\t")
            if len(cells) != len(header):
                raise SweepError("%s %s: line %d: %d fields, its header has %d"
                                 % (self.path, option, number, len(cells), len(header)))
            rows.append((number, dict(zip(header, cells))))
        return header, rows

    def keys(self):
        """{key: Key} of the program's key table, in its reading order."""
        if self._keys is None:
            header, rows = self._table("--cles")
            missing = [c for c in ("key", "min", "max") if c not in header]
            if missing:
                raise SweepError("%s --cles: line 1: no column %s in its header" % (self.path, ", ".join(missing)))
            keys = {}
            for number, row in rows:
                try:
                    keys[row["key"]] = Key(row["key"], int(row["min"], 10), int(row["max"], 10))
                except ValueError:
                    raise SweepError("%s --cles: line %d: the range of %s is not two integers"
                                     % (self.path, number, row["key"]))
            if not keys:
                raise SweepError("%s --cles: no key in its key table" % self.path)
            self._keys = keys
        return self._keys

    def columns(self, run_file):
        """The Columns of the curve file the run of this parameter file
        records, year first. Refused (with the program's first line) when the
        program refuses the file: a run of it would stop with that error."""
        code, out, err = self._ask("--colonnes", run_file)
        if code == 1:
            raise Refused("%s: tessara refuses it: %s" % (run_file, _first_line(err) or "no message"))
        if code != 0:
            raise SweepError("%s --colonnes: %s: %s" % (self.path, _ended(code), _first_line(err) or "no message"))
        header, rows = self._rows("--colonnes", out)
        if header[:2] != ["name", "former"] or not rows:
            raise SweepError("%s --colonnes %s: not a column table (name, former, meaning)" % (self.path, run_file))
        return [Column(row["name"], row["former"], row.get("meaning", "")) for _, row in rows]

    def version(self):
        """What `tessara --version` says after the program's name (its
        version and build commit), or None when it cannot be asked."""
        if self._version is False:
            self._version = None
            if os.path.isfile(self.path):
                try:
                    code, out, _ = self._ask("--version")
                except SweepError:
                    code = None
                words = out.split(None, 1) if code == 0 else []
                if len(words) == 2:
                    self._version = words[1].strip()
        return self._version


def rename(columns):
    """{former name: name} of a run's columns."""
    return {c.former: c.name for c in columns}


def wanted(columns, words):
    """The names of the columns that the words of a `curves` line keep: a
    column is kept by its name or by its former name."""
    words = set(words)
    return [c.name for c in columns if c.name in words or c.former in words]

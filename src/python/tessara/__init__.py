"""tessara from Python: run, step and read simulations.

    import tessara
    sim = tessara.Simulation("scenario3_echange.tso", directory="runs/a", seed=7)
    while sim.step(10) is tessara.State.RUNNING:
        pass
    curves = sim.curves()          # years x named columns, as the curve file
    print(curves["annee"], curves.values[:, 1])

Each Simulation owns its whole run; ``step`` and ``run`` release the GIL, so
simulations in different Python threads compute at the same time. A fatal
error of a run raises ``tessara.Error`` (a RuntimeError): str() is the report the
program prints, ``.message`` and ``.detail`` what it appends to "tessara.err";
the run is then unusable but safe. Refused parameters raise ValueError.
"""

import enum
import os
import shutil
import tempfile
import weakref

import numpy

from ._tessara import Error
from . import _tessara

Error.__module__ = "tessara"

__all__ = ["Simulation", "State", "Curves", "Error", "read_curves", "read_runlog"]


class State(enum.Enum):
    """Where a run stands after a step."""

    RUNNING = "running"
    YEAR_LIMIT = "year limit"          # nb_periodes_de_vie reached
    CONVERGENCE = "convergence"        # the convergence test held long enough
    DIED_OUT = "died out"              # the population died out
    FINISHED = "finished"              # close() was called
    FAILED = "failed"                  # a fatal error stopped it


_STATES = [State.RUNNING, State.YEAR_LIMIT, State.CONVERGENCE, State.DIED_OUT, State.FINISHED, State.FAILED]


class Curves:
    """The yearly summary: ``values`` (numpy int64, one row per recorded year)
    and ``columns`` (their names, "annee" first). ``curves["name"]`` is one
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


def _parameters(parameters):
    """A .tso path or a dict of keys to integers, checked as the file is."""
    if isinstance(parameters, dict):
        p = _tessara.Parametres()
        for key, value in parameters.items():
            if not isinstance(value, int) or isinstance(value, bool):
                raise ValueError("parameter %s: %r is not an integer" % (key, value))
            try:
                p.fixe(str(key), value)
            except (Error, TypeError) as e:  # TypeError: out of the int range
                raise ValueError("parameter %s = %r refused: %s" % (key, value, _readable(e))) from None
        return p
    path = os.fspath(parameters)
    if not os.path.isfile(path):
        raise FileNotFoundError(path)
    try:
        return _tessara.Parametres.depuis_fichier(path)
    except Error as e:
        raise ValueError("%s: %s" % (path, _readable(e))) from None


def _readable(error):
    """The report of a refused setting, without the program's "erreur fatale" heading."""
    text = str(error).strip()
    heading = "tessara: erreur fatale : "
    return text[len(heading):] if text.startswith(heading) else text


def _finish(run, temporary):
    if run.etat() != _STATES.index(State.FAILED):
        try:
            run.termine()
        except Error:
            pass
    if temporary:
        shutil.rmtree(temporary, ignore_errors=True)


class Simulation:
    """One run of tessara.

    ``parameters``: a parameter file's path (.tso) or a dict of keys to
    integers (the file's keys, defaults and checks; a refused key or value
    raises ValueError naming it). ``directory``: where the run writes its
    curve file (NAME.tsd, NAME the file's name, "tessara" for a dict) and,
    when a "tessara.mem" exists there, its run log line; without it, a
    temporary directory removed with the object. ``seed``: the generator's
    seed, else the parameters' ``graine``, else one from the clock. Runs are
    headless whatever ``niveau_affichage`` says.
    """

    def __init__(self, parameters, directory=None, seed=None):
        p = _parameters(parameters)
        temporary = None
        if directory is None:
            directory = temporary = tempfile.mkdtemp(prefix="tessara-")
        directory = os.fspath(directory)
        os.makedirs(directory, exist_ok=True)
        self.directory = directory
        try:
            self._run = _tessara.Course(p, directory, seed)
        except Error as e:
            if temporary:
                shutil.rmtree(temporary, ignore_errors=True)
            raise ValueError(_readable(e)) from None
        # When the object goes (or the interpreter ends), the run completes
        # its files, and only then is its temporary directory removed.
        weakref.finalize(self, _finish, self._run, temporary)

    def step(self, years=1):
        """Computes up to ``years`` years (fewer if the run ends); returns the State."""
        return _STATES[self._run.avance(int(years))]

    def run(self):
        """Computes every year left; returns the final State."""
        return _STATES[self._run.jusqua_la_fin()]

    def close(self):
        """Completes the curve file and the run log line; the run computes nothing more."""
        self._run.termine()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.state is not State.FAILED:
            self.close()

    @property
    def state(self):
        """The run's State."""
        return _STATES[self._run.etat()]

    @property
    def year(self):
        """Years computed so far."""
        return self._run.annee()

    @property
    def seed(self):
        """The seed in use."""
        return self._run.graine()

    def curves(self):
        """The years recorded so far as Curves: the curve file's very values."""
        return Curves(*self._run.resume())

    def runlog(self):
        """The run log's fields (names of "tessara.sgn") as a dict; means over the years recorded so far."""
        return dict(self._run.journal())

    def genomes(self):
        """The current population's genomes: numpy uint8, individuals x genome bits, each 0 or 1."""
        return self._run.genomes()


def read_curves(path, columns=None):
    """Reads a curve file (.tsd) as Curves. Its columns are unnamed in the
    file: ``columns`` names them (e.g. a run's ``curves().columns``), else
    "annee" then "c1", "c2", ..."""
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if line.strip():
                try:
                    rows.append([int(v) for v in line.split()])
                except ValueError:
                    raise ValueError("%s:%d: not a curve line: %r" % (path, number, line)) from None
    width = max((len(r) for r in rows), default=len(columns) if columns else 1)
    if columns is None:
        columns = ["annee"] + ["c%d" % k for k in range(1, width)]
    if len(columns) != width or any(len(r) != width for r in rows):
        raise ValueError("%s: rows of %s values, %d column names" % (path, sorted({len(r) for r in rows}), len(columns)))
    return Curves(columns, numpy.array(rows, dtype=numpy.int64).reshape(-1, width))


class Runlog(list):
    """The run log: one dict per run (the line of "tessara.mem", named by
    "tessara.sgn")."""

    def to_pandas(self):
        """The run log as a pandas DataFrame, one row per run (needs pandas)."""
        import pandas
        return pandas.DataFrame(list(self))


def read_runlog(directory):
    """Reads "tessara.sgn" (field names) and "tessara.mem" (one line per run)
    of ``directory`` as a Runlog: a list of dicts of integers."""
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

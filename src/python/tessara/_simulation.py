# SPDX-License-Identifier: GPL-3.0-or-later
"""One run of tessara from Python: made from a parameter file or a dict,
stepped year by year, read as numbers, closed as the program closes it."""

import enum
import math
import os
import pickle
import shutil
import tempfile
import weakref

import numpy

from . import _parameters, _scenario, _tessara
from ._files import Curves
from ._tessara import Error


class State(enum.Enum):
    """Where a run stands after a step."""

    RUNNING = "running"
    YEAR_LIMIT = "year limit"          # nb_periodes_de_vie reached
    CONVERGENCE = "convergence"        # the convergence test held long enough
    DIED_OUT = "died out"              # the population died out
    FINISHED = "finished"              # close() was called
    FAILED = "failed"                  # a fatal error stopped it


_STATES = [State.RUNNING, State.YEAR_LIMIT, State.CONVERGENCE, State.DIED_OUT, State.FINISHED, State.FAILED]

# More years than any run computes: step()'s bound for "all".
_YEARS_MAX = 2 ** 62


def _seed(seed):
    """None, or a seed the program accepts (the range of its key ``graine``)."""
    if seed is None:
        return None
    graine = _parameters.key("graine")
    return _parameters.integer("seed", seed, graine.min, graine.max)


def _user_scenario(changes):
    """The tessara.Scenario object among the keyword arguments (taken out of
    them, its number set as the ``scenario`` key), else None. ``scenario=None``
    is the parameters' own scenario, as if not given."""
    scenario = changes.get("scenario")
    if scenario is None:
        changes.pop("scenario", None)
        return None
    if not isinstance(scenario, _scenario.Scenario):
        if not isinstance(scenario, int):
            raise TypeError(f"scenario: a tessara.Scenario or a scenario number, not {type(scenario).__name__}")
        return None
    number = scenario.number
    if not isinstance(number, int) or isinstance(number, bool) or not 100 <= number <= 999:
        raise ValueError(f"{type(scenario).__name__}.number: a user's scenario takes a number from 100 to 999, "
                         f"not {number!r}")
    changes["scenario"] = number
    return scenario


def _finish(run, temporary):
    # A computation going on in another thread stops after its year, the
    # files are completed, and only then does the temporary directory go.
    try:
        run.ferme()
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)


def _unpickle(name, checkpoint, curves, scenario):
    """The run pickled by ``Simulation.__reduce__``, going on in a temporary
    directory removed with the object."""
    work = tempfile.mkdtemp(prefix="tessara-")
    try:
        path = os.path.join(work, name + ".chk")
        with open(path, "wb") as f:
            f.write(checkpoint)
        with open(os.path.join(work, name + ".tsd"), "wb") as f:
            f.write(curves)
        return Simulation._load(path, None, None if scenario is None else pickle.loads(scenario), {}, work)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise


class Simulation:
    """One run of tessara.

    ``parameters``: a parameter file's path (.tso) or a dict of keys to
    integers; ``changes`` (keyword arguments, ``parametre3=150``) are set on
    top. Keys, defaults and checks are the file's: a refused key or value
    raises ValueError naming it. A dict may leave out the optional keys and
    those of the window and outputs (``tessara.keys()``, ``in_code``).

    ``directory``: where the run writes its curve file (NAME.tsd, NAME the
    file's name up to its first ".", "tessara" for a dict) and, when a
    "tessara.mem" exists there, its run log line; without it, a temporary
    directory removed with the object. ``seed``: the generator's seed (0 to
    2147483647), else the parameters' ``graine``, else one from the clock.
    Runs are headless whatever ``niveau_affichage`` says.

    ``scenario``: a ``tessara.Scenario`` object, the run's own rules (see
    ``tessara.Scenario``); the run's ``scenario`` key is then the object's
    ``number`` (100 by default). An integer still sets the key.
    """

    def __init__(self, parameters, directory=None, seed=None, **changes):
        scenario = _user_scenario(changes)
        p = _parameters.make(parameters, changes)
        seed = _seed(seed)
        values = _parameters.values(p)
        temporary = None
        try:
            if directory is None:
                directory = temporary = tempfile.mkdtemp(prefix="tessara-")
            directory = os.fspath(directory)
            os.makedirs(directory, exist_ok=True)
            run = _tessara.Course(p, directory, seed, *_scenario.arguments(scenario))
        except BaseException as e:
            if temporary:
                shutil.rmtree(temporary, ignore_errors=True)
            if isinstance(e, Error):
                raise ValueError(_parameters.readable(e)) from None
            raise
        self._run = run
        self._values = values
        self._scenario = scenario
        self.directory = directory
        self.name = p.nom()
        # When the object goes (or the interpreter ends), the run completes
        # its files, and only then is its temporary directory removed.
        weakref.finalize(self, _finish, run, temporary)

    @classmethod
    def load(cls, path, directory=None, scenario=None, **changes):
        """The run saved by ``save`` in the checkpoint ``path``, going on from
        the year it was saved after: year after year, what the run would
        have done had it never stopped.

        ``directory``: None goes on in place, beside the checkpoint (its
        curve file BASE.tsd, BASE the checkpoint's path without ".chk", is
        cut back to the history it held then); a directory makes a branch
        there (created when missing, removed again when the load is
        refused): its files are written there, its curve file starting as a
        copy of the history, and the files beside the checkpoint stay as
        they are. So one checkpoint may be loaded several times, into
        several directories, each with its own ``changes``.

        ``changes`` (keyword arguments, as for ``Simulation``): keys whose
        value the continued run takes instead of the saved one: the free
        parameters (``parametre3=50``), the rates (``taux_mutation``), the
        year limit (``nb_periodes_de_vie``, to go on past it)... A key that
        would change the genes or the recorded columns (``locusN``,
        ``aff_...``, ``simulation``, ``scenario``, ``graine``...) is refused
        with tessara.Error, as is a checkpoint that cannot be used (another
        format, damaged, its history missing), before any file is touched; a
        key or value the file would refuse raises ValueError, a missing
        checkpoint FileNotFoundError.

        ``curves()`` holds every year from the first: the saved history
        then the years lived since.

        ``scenario``: the ``tessara.Scenario`` of a run of a user's
        scenario, of the class (and ``version``) the checkpoint records;
        without it, or with another, the checkpoint is refused. An integer
        is the ``scenario`` key, as for ``Simulation``: a change of it is
        refused with tessara.Error as the other keys above."""
        if isinstance(scenario, int):
            changes["scenario"] = scenario
            scenario = None
        return cls._load(path, directory, scenario, changes, None)

    @classmethod
    def _load(cls, path, directory, scenario, changes, temporary):
        path = os.fsdecode(os.fspath(path))
        p = _parameters.from_checkpoint(path, changes)
        values = _parameters.values(p)
        where = "" if directory is None else os.fsdecode(os.fspath(directory))
        if scenario is None:
            run = _tessara.Course.reprend(path, where, p if changes else None)
        else:
            run = _tessara.Course.reprend(path, where, p if changes else None, *_scenario.arguments(scenario))
        self = cls.__new__(cls)
        self._run = run
        self._values = values
        self._scenario = scenario
        self.directory = where or os.path.dirname(path) or os.curdir
        self.name = p.nom()
        weakref.finalize(self, _finish, run, temporary)
        return self

    def __reduce__(self):
        """A run pickles through its checkpoint: its whole state, its curves so
        far and its scenario object (which must pickle too). Unpickled, it
        goes on in a temporary directory of its own, year after year what
        the run would have done in place."""
        if self._scenario is not None:
            try:
                scenario = pickle.dumps(self._scenario)
            except Exception as e:
                raise TypeError(f"this run does not pickle: its scenario {type(self._scenario).__qualname__} does not "
                                f"({type(e).__name__}: {e}); a run moves to another process with a scenario that "
                                f"pickles (a class defined at a module's top level, attributes that pickle)") from None
        else:
            scenario = None
        work = tempfile.mkdtemp(prefix="tessara-pickle-")
        try:
            path = os.path.join(work, self.name + ".chk")
            self.save(path)
            with open(path, "rb") as f:
                checkpoint = f.read()
            with open(os.path.join(work, self.name + ".tsd"), "rb") as f:
                curves = f.read()
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return (_unpickle, (self.name, checkpoint, curves, scenario))

    def save(self, path):
        """Writes the run's checkpoint to ``path`` (BASE.chk): its whole state
        between two years, from which ``Simulation.load`` goes on. The curves
        recorded so far go to BASE.tsd beside it, unless that is the run's
        own curve file: keep the two together. A run that has reached its
        end (year limit, convergence) is saved as it stood before its last
        record, so that it may be loaded with a later ``nb_periodes_de_vie``.
        The run itself goes on unchanged. Raises tessara.Error for a run closed, failed or
        died out, or when the files cannot be written."""
        self._run.sauve(os.fsdecode(os.fspath(path)))

    def step(self, years=1):
        """Computes up to ``years`` years (fewer if the run ends); returns the
        State. Ctrl+C stops it after the current year (KeyboardInterrupt), the
        run left as it stands: it may go on or be closed. Raises
        tessara.Error for a run closed or failed."""
        years = _parameters.integer("years", years, 0, math.inf)
        return _STATES[self._run.avance(min(years, _YEARS_MAX))]

    def run(self):
        """Computes every year left; returns the final State. Ctrl+C stops it
        as it stops ``step``; a run closed or failed raises tessara.Error."""
        return _STATES[self._run.jusqua_la_fin()]

    def close(self):
        """Completes the curve file and the run log line; the run computes
        nothing more. A computation going on in another thread stops after
        its current year first."""
        self._run.termine()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.state is not State.FAILED:
            self.close()

    def __repr__(self):
        return "<tessara.Simulation %s: year %d of %s, %s, seed %d, in %s>" % (
            self.name, self.year, self._values.get("nb_periodes_de_vie", "?"), self.state.value, self.seed,
            self.directory)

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

    @property
    def parameters(self):
        """Every key the run read, in reading order: {key: value}."""
        return dict(self._values)

    @property
    def curve_file(self):
        """The path of the run's curve file (complete once closed)."""
        return os.path.join(self.directory, self.name + ".tsd")

    def curves(self):
        """The years recorded so far as Curves: the curve file's very values,
        every line of it once the run has reached its end."""
        return Curves(*self._run.resume())

    def runlog(self):
        """The run log's fields (names of "tessara.sgn") as a dict; means over
        the years recorded so far."""
        return dict(self._run.journal())

    def individuals(self):
        """The current population, one row per living individual: year (the
        years lived, the ``year`` of the curve line this state records),
        group (its number), individual (its place in its group, 0 first),
        age, male (1 or 0), vitality, score, coalition, then each gene the
        parameters declare, named as in ``curves()``. A pandas DataFrame;
        without pandas, a numpy structured array of int32 fields. Reading
        it changes nothing of the run."""
        names, values = self._run.individus()
        try:
            import pandas
        except ImportError:
            table = numpy.empty(len(values), dtype=[(n, numpy.int32) for n in names])
            for k, n in enumerate(names):
                table[n] = values[:, k]
            return table
        return pandas.DataFrame(values, columns=names)

    def genomes(self):
        """The current population's genomes: numpy uint8, individuals x genome
        bits, each 0 or 1."""
        return self._run.genomes()

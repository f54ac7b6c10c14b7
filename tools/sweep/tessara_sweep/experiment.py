# SPDX-License-Identifier: GPL-3.0-or-later
"""The experiment file: which base parameter file, what to vary, how many replicates.

    # comments start with '#', anywhere on a line
    base        scenario3.tso       path, relative to this file
    set         nb_periodes_de_vie 30          same value in every run
    vary        taux_mutation 5 20             values crossed as a full grid
    vary        parametre1 10 40
    combination taux_mutation 50 parametre1 0  one more point, not crossed
    replicates  3
    seed        2024                master seed, every run's seed derives from it
    curves      emetteur1 distance  curve columns kept in curves.csv (default: all)

Keys and their ranges are those of the program's key table (`tessara --cles`);
a curve column is named by its name or its former name (`tessara --colonnes`).
Every mistake is an ExperimentError naming the file and line.
"""

import hashlib
import itertools
import os
import re

from . import parameters
from .errors import SweepError

# An experiment's values are plain decimal integers, an optional sign and
# digits, the form tessara's parameter file reads in full: int() would also
# take '1_50' (tessara reads 1) or ' 7'.
_PLAIN_INTEGER = re.compile(r"[+-]?[0-9]+\Z", re.ASCII)

# More runs than this are refused unless asked for (prepare --max-runs): a
# typing slip in a replicate count or a vary line would fill the disk with
# run directories.
MAX_RUNS = 1000000


class ExperimentError(SweepError):
    pass


class Experiment:
    def __init__(self):
        self.path = None          # the experiment file
        self.name = None          # as given, for messages
        self.text = b""           # its bytes
        self.base = None          # path of the base parameter file
        self.base_text = ""
        self.fixed = {}           # key -> value, in every run
        self.varied = []          # varied keys, in order of first mention
        self.grid = []            # (key, [values]) of the vary lines
        self.explicit = []        # (line, {key: value}) of the combination lines
        self.replicates = None
        self.seed = None
        self.curves = None        # the words of the curves line (names or former names), or None for all
        self.curves_line = None
        self.keys = {}            # the program's key table: name -> program.Key

    def combinations(self):
        """Every combination as a dict key -> value, one at a time: the grid,
        then the explicit ones."""
        if self.grid:
            keys = [k for k, _ in self.grid]
            for values in itertools.product(*[v for _, v in self.grid]):
                yield dict(zip(keys, values))
        for _, values in self.explicit:
            yield {k: values[k] for k in self.varied}

    def grid_size(self):
        size = 1
        for _, values in self.grid:
            size *= len(values)
        return size if self.grid else 0

    def run_count(self):
        return (self.grid_size() + len(self.explicit)) * self.replicates

    def digest(self):
        """Identity of what a preparation depends on: the experiment file and the base file."""
        h = hashlib.sha256()
        h.update(self.text)
        h.update(b"\0")
        h.update(self.base_text.encode("latin-1"))
        return h.hexdigest()


def _integer(where, word, what, key=None):
    """A plain integer; within the range tessara accepts for key, if given."""
    if not _PLAIN_INTEGER.match(word):
        raise ExperimentError("%s: %s: '%s' is not an integer" % (where, what, word))
    value = int(word, 10)
    if key is not None and not key.minimum <= value <= key.maximum:
        raise ExperimentError("%s: %s: %s is out of range (tessara accepts %d..%d)"
                              % (where, what, word, key.minimum, key.maximum))
    return value


def _key(exp, where, word):
    if word not in exp.keys:
        raise ExperimentError("%s: unknown key '%s' (not a tessara parameter)" % (where, word))
    if word == "graine":
        raise ExperimentError("%s: graine is given to each run from the master seed (use 'seed')" % where)
    return word


def _check_value(where, key, value):
    if key == "niveau_affichage" and value > parameters.HEADLESS_MAX:
        raise ExperimentError("%s: niveau_affichage %d opens the window; runs of a sweep are headless (%d or below)"
                              % (where, value, parameters.HEADLESS_MAX))


def _base(exp, where, args, _number):
    if len(args) != 1:
        raise ExperimentError("%s: base takes one file name" % where)
    base = os.path.join(os.path.dirname(exp.path), args[0])
    if not os.path.isfile(base):
        raise ExperimentError("%s: base file '%s' not found" % (where, args[0]))
    exp.base = os.path.abspath(base)
    try:
        with open(base, "rb") as f:
            exp.base_text = f.read().decode("latin-1")
    except OSError as e:
        raise ExperimentError("%s: base file '%s': %s" % (where, args[0], e.strerror))
    level = parameters.read_values(exp.base_text, exp.keys).get("niveau_affichage")
    if level is not None:
        _check_value("%s: in %s" % (where, args[0]), "niveau_affichage", level)


def _one_integer(where, args, directive, minimum, bound, key=None):
    """The single integer of a directive that takes one, at least `minimum`."""
    if len(args) != 1:
        raise ExperimentError("%s: %s takes one integer" % (where, directive))
    value = _integer(where, args[0], directive)
    if value < minimum:
        raise ExperimentError("%s: %s must be %s" % (where, directive, bound))
    return _integer(where, args[0], directive, key)


def _replicates(exp, where, args, _number):
    exp.replicates = _one_integer(where, args, "replicates", 1, "1 or more")


def _seed(exp, where, args, _number):
    # The master seed takes the range of the runs' own seeds.
    exp.seed = _one_integer(where, args, "seed", 0, "0 or more", exp.keys.get("graine"))


def _set(exp, where, args, _number):
    if len(args) != 2:
        raise ExperimentError("%s: set takes a key and one integer" % where)
    key = _key(exp, where, args[0])
    if key in exp.fixed or key in exp.varied:
        raise ExperimentError("%s: %s is already given" % (where, key))
    exp.fixed[key] = _integer(where, args[1], key, exp.keys[key])
    _check_value(where, key, exp.fixed[key])


def _vary(exp, where, args, _number):
    if not args:
        raise ExperimentError("%s: vary needs a key and its values" % where)
    key = _key(exp, where, args[0])
    if key in exp.fixed or key in [k for k, _ in exp.grid]:
        raise ExperimentError("%s: %s is already given" % (where, key))
    if len(args) == 1:
        raise ExperimentError("%s: empty list of values for %s" % (where, key))
    values = [_integer(where, w, key, exp.keys[key]) for w in args[1:]]
    for v in values:
        _check_value(where, key, v)
    if len(set(values)) != len(values):
        raise ExperimentError("%s: a value of %s is repeated" % (where, key))
    exp.grid.append((key, values))
    if key not in exp.varied:
        exp.varied.append(key)


def _combination(exp, where, args, number):
    if not args or len(args) % 2:
        raise ExperimentError("%s: combination takes pairs of a key and an integer" % where)
    values = {}
    for k, v in zip(args[0::2], args[1::2]):
        key = _key(exp, where, k)
        if key in values:
            raise ExperimentError("%s: %s is given twice" % (where, key))
        if key in exp.fixed:
            raise ExperimentError("%s: %s is already given by 'set'" % (where, key))
        values[key] = _integer(where, v, key, exp.keys[key])
        _check_value(where, key, values[key])
    exp.explicit.append((number, values))
    for key in values:
        if key not in exp.varied:
            exp.varied.append(key)


def _curves(exp, where, args, number):
    if not args:
        raise ExperimentError("%s: curves needs at least one column name" % where)
    # Which columns the runs record is the program's answer for each
    # combination: prepare checks the names against it (check_curves).
    exp.curves = list(dict.fromkeys(["year"] + args))
    exp.curves_line = number


# Each takes the experiment so far, "file:line", the line's words after the
# directive, and the line number.
DIRECTIVES = {"base": _base, "replicates": _replicates, "seed": _seed, "set": _set, "vary": _vary,
              "combination": _combination, "curves": _curves}
ONCE = ("base", "replicates", "seed", "curves")


def read(path, program, max_runs=MAX_RUNS):
    """Reads and checks an experiment file against the key table of the
    program (a program.Program); raises ExperimentError on the first mistake."""
    exp = Experiment()
    exp.name = path
    exp.path = os.path.abspath(path)
    exp.keys = program.keys()
    try:
        with open(path, "rb") as f:
            exp.text = f.read()
    except OSError as e:
        raise ExperimentError("%s: cannot read the experiment file: %s" % (path, e.strerror))
    given = {}  # directive -> line number, for those allowed once
    for number, raw in enumerate(exp.text.decode("latin-1").split("\n"), 1):
        where = "%s:%d" % (path, number)
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        directive, args = words[0], words[1:]
        if directive not in DIRECTIVES:
            raise ExperimentError("%s: unknown line '%s' (expected base, set, vary, combination, "
                                  "replicates, seed or curves)" % (where, directive))
        if directive in ONCE:
            if directive in given:
                raise ExperimentError("%s: '%s' already given on line %d" % (where, directive, given[directive]))
            given[directive] = number
        DIRECTIVES[directive](exp, where, args, number)
    for directive in ("base", "replicates", "seed"):
        if directive not in given:
            raise ExperimentError("%s: no '%s' line" % (path, directive))
    _check_whole(exp, path, given, max_runs)
    return exp


def _check_whole(exp, name, given, max_runs):
    """What no single line shows: every combination complete and distinct, the
    size. The grid is never built: a combination line is looked up in it by
    its values."""
    grid = dict(exp.grid)
    for number, values in exp.explicit:
        extra = [k for k in values if grid and k not in grid]
        if extra:
            raise ExperimentError("%s:%d: combination gives %s, which no 'vary' line varies"
                                  % (name, number, ", ".join(extra)))
        missing = [k for k in exp.varied if k not in values]
        if missing:
            raise ExperimentError("%s:%d: combination gives no value for %s" % (name, number, ", ".join(missing)))
    if not exp.varied:
        raise ExperimentError("%s: nothing varies (no 'vary' or 'combination' line)" % name)
    runs = exp.run_count()
    if runs > max_runs:
        raise ExperimentError("%s:%d: %d combinations x %d replicates = %d runs, more than %d "
                              "(prepare --max-runs N allows more)"
                              % (name, given["replicates"], runs // exp.replicates, exp.replicates, runs, max_runs))
    seen = {}
    for index, (number, values) in enumerate(exp.explicit):
        signature = tuple(sorted(values.items()))
        if signature in seen:
            raise ExperimentError("%s:%d: combination repeats combination %d" % (name, number, seen[signature]))
        position = _grid_position(exp.grid, values)
        if position is not None:
            raise ExperimentError("%s:%d: combination repeats combination %d" % (name, number, position))
        seen[signature] = exp.grid_size() + index + 1


def _grid_position(grid, values):
    """The number (from 1) of the grid combination with these values, or None."""
    position = 0
    for key, choices in grid:
        if values[key] not in choices:
            return None
        position = position * len(choices) + choices.index(values[key])
    return position + 1 if grid else None


def check_curves(exp, combo, columns):
    """Every column the curves line keeps is recorded by the runs of this
    combination, whose curve file has these columns (program.Column)."""
    for word in exp.curves:
        if not any(word in (c.name, c.former) for c in columns):
            recorded = " ".join(c.name + (" (%s)" % c.former if c.former != c.name else "") for c in columns)
            raise ExperimentError("%s:%d: curve column '%s' is not recorded by the runs of %s (they record: %s)"
                                  % (exp.name, exp.curves_line, word,
                                     ", ".join("%s=%d" % kv for kv in combo.items()),
                                     recorded))

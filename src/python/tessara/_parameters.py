# SPDX-License-Identifier: GPL-3.0-or-later
"""Parameters as Python sees them: a parameter file or a dict, with changes
on top, checked as the program checks the file; the key table and the
columns a run records, both from the program's own tables."""

import collections
import operator
import os
from collections.abc import Mapping

from . import _tessara
from ._tessara import Error
from ._tables import Table

INT_MIN, INT_MAX = -(2 ** 31), 2 ** 31 - 1

Key = collections.namedtuple("Key", "name meaning unit default min max in_code used_by")
Key.__doc__ = """One key of the parameter file.

``default``: what a file without the key gets ("mandatory", "0", ...);
``min``..``max``: the accepted values; ``in_code``: the value a dict (or
parameters set in code) that leaves the key out gets, None when it must give
it or when the key is optional anyway (``default`` then says what it gets);
``used_by``: where the value plays a part ("all", "simulation 2", ...)."""

Column = collections.namedtuple("Column", "name former meaning")
Column.__doc__ = """One column of a curve file: its name (the one every output gives it),
the name the experiment tool's tables gave it before ("locus2"; "" when they
had none), and what the value is."""


def readable(error):
    """The report of a refused setting, without the program's "erreur fatale" heading."""
    text = str(error).strip()
    heading = "tessara: erreur fatale : "
    return text[len(heading):] if text.startswith(heading) else text


def integer(what, value, low=INT_MIN, high=INT_MAX):
    """``value`` as a Python int when it is an integer (numpy's included, not
    bool) from ``low`` to ``high``; else ValueError naming ``what``."""
    if isinstance(value, bool):
        raise ValueError("%s: %r is not an integer" % (what, value))
    try:
        number = operator.index(value)
    except TypeError:
        raise ValueError("%s: %r is not an integer" % (what, value)) from None
    if not low <= number <= high:
        raise ValueError("%s: %d is not in %d..%d" % (what, number, low, high))
    return number


def make(parameters, changes=None):
    """The run's parameters (_tessara.Parametres) from a parameter file's
    path or a mapping of keys to integers, with ``changes`` set on top.
    Refusals raise ValueError naming the key; a missing file FileNotFoundError."""
    if isinstance(parameters, Mapping):
        p = _tessara.Parametres()
        given = list(parameters.items())
    elif isinstance(parameters, (str, bytes, os.PathLike)):
        path = os.fsdecode(parameters)
        if not os.path.isfile(path):
            raise FileNotFoundError(path)
        try:
            p = _tessara.Parametres.depuis_fichier(path)
        except Error as e:
            raise ValueError("%s: %s" % (path, readable(e))) from None
        given = []
    else:
        raise TypeError("parameters: a parameter file's path or a dict of keys to integers, not %s"
                        % type(parameters).__name__)
    return set_keys(p, given + list((changes or {}).items()))


def set_keys(p, items):
    """Sets each (key, value) of ``items`` on ``p`` (_tessara.Parametres),
    checked as the file's keys are; a refusal raises ValueError naming the
    key. Returns ``p``."""
    for key, value in items:
        if not isinstance(key, str):
            raise ValueError("parameter %r: a key is a string" % (key,))
        number = integer("parameter %s" % key, value)
        try:
            p.fixe(key, number)
        except Error as e:
            raise ValueError("parameter %s = %r refused: %s" % (key, value, readable(e))) from None
    return p


def from_checkpoint(path, changes=None):
    """The parameters of the run saved in the checkpoint ``path``
    (_tessara.Parametres, named after the checkpoint), with ``changes`` set
    on top. A missing file raises FileNotFoundError, one that cannot be
    used tessara.Error, a refused key or value ValueError."""
    if not os.path.isfile(path):
        raise FileNotFoundError(path)
    return set_keys(_tessara.Parametres.depuis_reprise(path), list((changes or {}).items()))


def values(p):
    """Every key the run reads from ``p``, in reading order: {key: value}."""
    try:
        return dict(p.valeurs())
    except Error as e:
        raise ValueError(readable(e)) from None


def read_parameters(path):
    """The parameter file ``path`` as the program reads it: {key: value} for
    every key the run reads there, in reading order (the first line of a key
    decides; ``locus4`` is not read without ``locus3``). A refused file
    raises ValueError naming the key, a missing one FileNotFoundError."""
    if isinstance(path, Mapping):
        raise TypeError("read_parameters reads a file; a dict is given to Simulation as it is")
    return values(make(path))


_KEYS = None


def keys():
    """The key table, in reading order: a list of Key (``.to_pandas()``
    gives a DataFrame), the one the program checks values against."""
    global _KEYS
    if _KEYS is None:
        _KEYS = tuple(Key(*row) for row in _tessara.cles())
    return Table(_KEYS)


def key(name):
    """The Key called ``name``."""
    for k in keys():
        if k.name == name:
            return k
    raise KeyError(name)


def column_table(parameters, scenario=None, **changes):
    """The columns of the curve file that a run of these parameters records
    (a path or a dict, ``changes`` on top), the year count first: a list of
    Column (``.to_pandas()`` gives a DataFrame). With a ``tessara.Scenario``
    object (its ``number`` the run's scenario), its own columns follow."""
    from . import _scenario
    if scenario is not None:
        changes["scenario"] = scenario.number
    arguments = _scenario.arguments(scenario)
    try:
        return Table(Column(*row) for row in _tessara.colonnes(make(parameters, changes), *arguments))
    except Error as e:
        raise ValueError(readable(e)) from None


def columns(parameters, scenario=None, **changes):
    """The names of the columns of the curve file that a run of these
    parameters records, "year" first: the names of ``Simulation.curves()``
    and of the program's window (a user's ``scenario``'s own last)."""
    return [c.name for c in column_table(parameters, scenario, **changes)]

# SPDX-License-Identifier: GPL-3.0-or-later
"""What a compiled hook (``tessara.CompiledScenario``) may ask of the run:
functions compiled with numba, called from inside the hooks only.

A hook receives pointers (an individual ``ind``, a ``group``, an
``exchange``) and ``run``, the record of its call; each function takes them
in that order and gives ints (``mean_score`` and ``gene_sum`` floats)::

    from tessara import fast

    @staticmethod
    def individual_bonus(ind, run):
        favorable = fast.locus(run, 0)          # the class's genes[0]
        return fast.rule_of_three(fast.free(run, 1), fast.gene(ind, run, favorable), fast.gene_max(run, favorable))

Genes are read by locus (1 to 7): ``locus(run, k)`` is the locus of the k-th
name of the class's ``genes``, resolved once for the run. What the run
cannot give (a locus out of range, a free parameter the file does not give,
``draw(run, -1)``, a change of an individual in a hook that only reads)
fails the run with the same fatal error as the views of a ``tessara.Scenario``:
the function returns 0, the later ones of that call do nothing, and the run
fails with that error once the hook has returned. ``fail(run, k)`` fails it
with the class's ``messages[k]``.

Only the pointers a hook received (and those ``member``, ``giver`` and
``receiver`` give during that call) are valid, during that call.

Importing this module needs numba (Debian: python3-numba; or ``pip install
numba``); ``import tessara`` does not.
"""

import ctypes

try:
    import numba
except ImportError as e:  # pragma: no cover - depends on the machine
    raise ImportError("tessara.fast and tessara.CompiledScenario need numba: install python3-numba (Debian) "
                      "or `pip install numba`") from e

from . import _tessara

__all__ = [
    "vitality", "age", "score", "male", "group", "efficacite", "coalition", "best_received", "answers", "rank",
    "gene", "gene_max", "active", "locus",
    "add_vitality", "set_score", "add_score", "set_coalition", "set_best_received",
    "size", "number", "mean_score", "gene_sum", "member",
    "group_count", "population_group", "population_size", "set_value",
    "free", "free_given", "draw", "year", "deaths", "fail",
    "giver", "receiver", "amount", "offered", "exchange_answer", "tally",
    "rule_of_three", "percent",
]

_ADDRESSES = _tessara._host_addresses()
_P = ctypes.c_void_p
_I = ctypes.c_int
_D = ctypes.c_double
_L = ctypes.c_int64


def _host(name, result, *arguments):
    return ctypes.CFUNCTYPE(result, *arguments)(_ADDRESSES[name])


_champ = _host("champ", _I, _P, _P, _I)
_change = _host("change", None, _P, _P, _I, _I)
_gene = _host("gene", _I, _P, _P, _I)
_gene_max = _host("gene_max", _I, _P, _I)
_actif = _host("actif", _I, _P, _P, _I)
_locus = _host("locus", _I, _P, _I)
_taille = _host("taille", _I, _P, _P)
_numero = _host("numero", _I, _P, _P)
_score_moyen = _host("score_moyen", _D, _P, _P)
_somme_gene = _host("somme_gene", _D, _P, _P, _I)
_membre = _host("membre", _P, _P, _P, _I)
_nb_groupes = _host("nb_groupes", _I, _P, _P)
_groupe = _host("groupe", _P, _P, _P, _I)
_effectif = _host("effectif", _I, _P, _P)
_fixe_valeur = _host("fixe_valeur", None, _P, _I, _I)
_libre = _host("libre", _I, _P, _I)
_libre_donne = _host("libre_donne", _I, _P, _I)
_tirage = _host("tirage", _I, _P, _I)
_annee = _host("annee", _I, _P)
_morts = _host("morts", _I, _P)
_erreur = _host("erreur", None, _P, _I)
_exception = _host("exception", None, _P)
_donneur = _host("donneur", _P, _P, _P)
_receveur = _host("receveur", _P, _P, _P)
_montant = _host("montant", _I, _P, _P)
_offert = _host("offert", _I, _P, _P)
_repond = _host("repond", _I, _P, _P, _I)
_compte = _host("compte", None, _P, _P, _L, _L)

_njit = numba.njit(cache=False)


# An individual (what the views call Individual). The fields' numbers are
# those of the core's table.
@_njit
def vitality(ind, run):
    """Its vitality."""
    return _champ(ind, run, 0)


@_njit
def age(ind, run):
    """Its age in years."""
    return _champ(ind, run, 1)


@_njit
def score(ind, run):
    """Its score."""
    return _champ(ind, run, 2)


@_njit
def male(ind, run):
    """True for a male."""
    return _champ(ind, run, 3) != 0


@_njit
def group(ind, run):
    """Its group's number."""
    return _champ(ind, run, 4)


@_njit
def efficacite(ind, run):
    """Drawn once in [0, 100) at birth."""
    return _champ(ind, run, 5)


@_njit
def coalition(ind, run):
    """Its coalition (the exchange scenarios' record)."""
    return _champ(ind, run, 6)


@_njit
def best_received(ind, run):
    """The best amount it received this year."""
    return _champ(ind, run, 7)


@_njit
def answers(ind, run):
    """The answers it gave this year."""
    return _champ(ind, run, 8)


@_njit
def rank(ind, run):
    """Its rank in its group."""
    return _champ(ind, run, 9)


@_njit
def gene(ind, run, locus):
    """The value of its gene at ``locus`` (1 to 7)."""
    return _gene(ind, run, locus)


@_njit
def gene_max(run, locus):
    """The largest value of the gene at ``locus``."""
    return _gene_max(run, locus)


@_njit
def active(ind, run, locus):
    """Whether its gene at ``locus`` is expressed in its active state (what
    the green-beard scenario reads), whatever its value."""
    return _actif(ind, run, locus) != 0


@_njit
def locus(run, k):
    """The locus (1 to 7) of the class's ``genes[k]`` in this run."""
    return _locus(run, k)


# An individual a hook may change (year_start's member, year_end's group's
# members, resolve's giver and receiver); elsewhere a change fails the run.
@_njit
def add_vitality(ind, run, v):
    """Adds to its vitality, held at the run's ``vitalite_max``."""
    _change(ind, run, 0, v)


@_njit
def set_score(ind, run, v):
    """Sets its score."""
    _change(ind, run, 1, v)


@_njit
def add_score(ind, run, v):
    """Adds to its score."""
    _change(ind, run, 2, v)


@_njit
def set_coalition(ind, run, v):
    """Sets its coalition."""
    _change(ind, run, 3, v)


@_njit
def set_best_received(ind, run, v):
    """Sets the best amount it received this year."""
    _change(ind, run, 4, v)


# A group.
@_njit
def size(group, run):
    """The number of members."""
    return _taille(group, run)


@_njit
def number(group, run):
    """The group's number."""
    return _numero(group, run)


@_njit
def mean_score(group, run):
    """The members' mean score, figured before the year's exchanges."""
    return _score_moyen(group, run)


@_njit
def gene_sum(group, run, locus):
    """The sum over the members of the gene at ``locus``, figured before the
    year's exchanges (the mean is this over ``size``)."""
    return _somme_gene(group, run, locus)


@_njit
def member(group, run, k):
    """Member k (0 to size - 1): a pointer to pass to the individual's
    functions."""
    return _membre(group, run, k)


# The population a ``record`` hook sees, and the values it records.
@_njit
def group_count(population, run):
    """The number of groups."""
    return _nb_groupes(population, run)


@_njit
def population_group(population, run, k):
    """Group k (0 to group_count - 1): a pointer to pass to the group's
    functions."""
    return _groupe(population, run, k)


@_njit
def population_size(population, run):
    """The living individuals, all groups together."""
    return _effectif(population, run)


@_njit
def set_value(run, k, v):
    """Sets the value of the class's column k (from 0, in the order of
    ``columns``) at this record; a column not set records 0."""
    _fixe_valeur(run, k, v)


# The run.
@_njit
def free(run, n):
    """Free parameter n (1 to 15, ``parametreN``); one the file does not give
    fails the run."""
    return _libre(run, n)


@_njit
def free_given(run, n):
    """Whether the file gives free parameter n."""
    return _libre_donne(run, n) != 0


@_njit
def draw(run, n):
    """A draw from the run's generator in [0, n): the same seed gives the
    same draws."""
    return _tirage(run, n)


@_njit
def year(run):
    """The year being computed: 1 for the first."""
    return _annee(run)


@_njit
def deaths(run):
    """The deaths since the run began."""
    return _morts(run)


@_njit
def fail(run, k):
    """Fails the run with the class's ``messages[k]`` ("erreur K" when it
    has no such message), once the hook has returned."""
    _erreur(run, k)


@_njit
def _raised(run):
    _exception(run)


# An exchange (what resolve receives).
@_njit
def giver(exchange, run):
    """The giver: a pointer to pass to the individual's functions."""
    return _donneur(exchange, run)


@_njit
def receiver(exchange, run):
    """The receiver: a pointer to pass to the individual's functions."""
    return _receveur(exchange, run)


@_njit
def amount(exchange, run):
    """The amount given (its cost paid, its noise drawn)."""
    return _montant(exchange, run)


@_njit
def offered(exchange, run):
    """The amount the giver offered, before its cost and noise."""
    return _offert(exchange, run)


@_njit
def exchange_answer(exchange, run, received):
    """The receiver answers ``received``: the scenario's ``answer``, its cost
    paid by the receiver, its noise drawn; counts one answer of the
    receiver. Returns the amount it gives back."""
    return _repond(exchange, run, received)


@_njit
def tally(exchange, run, gain_giver, gain_receiver):
    """Adds one exchange to the group's yearly tally, with what each side
    gained (the curves' gain columns)."""
    _compte(exchange, run, gain_giver, gain_receiver)


# The proportions of the built-in rules, as tessara.rule_of_three and
# tessara.percent.
@_njit
def rule_of_three(a, b, c):
    """a * b / c, truncated, held at the 32-bit bounds; 0 when c is 0."""
    if c == 0:
        return 0
    v = numba.int64(a) * numba.int64(b)
    d = numba.int64(c)
    q = abs(v) // abs(d)
    if (v < 0) != (d < 0):
        q = -q
    if q > 2147483647:
        return 2147483647
    if q < -2147483648:
        return -2147483648
    return q


@_njit
def percent(a, p):
    """a * p / 100, as rule_of_three."""
    return rule_of_three(a, p, 100)

# SPDX-License-Identifier: GPL-3.0-or-later
"""Your own scenario in Python: a subclass of ``tessara.Scenario`` whose
methods are the hooks the run calls where it calls those of a built-in
scenario (docs/scenarios.md: when each is called, in which order the draws
happen, what a hook may change).

    class Favourable(tessara.Scenario):
        def individual_bonus(self, ind, run):
            return tessara.rule_of_three(run.free(1), ind.gene("favorable"), ind.gene_max("favorable"))

    sim = tessara.Simulation("run.tso", scenario=Favourable())   # run.tso says "scenario 100" (or more)

A hook left out plays no part (no exchanges without ``offer``, any mate
without ``accepts``...). What a hook receives (an ``Individual``, a
``Member`` it may change, a ``Group``, the ``Run``, an ``Exchange``) is a
view valid during that call only. Draws come from the run's own generator
(``run.draw(n)``): a seeded run replays exactly. An exception raised in a
hook fails the run with ``tessara.Error``, its traceback in the message. A
view asked for what the run cannot give (a gene no locus declares, a free
parameter not given, ``run.draw(-1)``) raises the run's fatal error as
``tessara.Error``: the run fails with it, caught or not.
"""

from . import _tessara

# The hooks, in the order of the interface's bits (include/tessara/scenario.h).
HOOKS = ("offer", "answer", "resolve", "year_start", "year_end", "individual_bonus", "group_bonus", "accepts",
         "extra_children", "record", "offer_to", "choose_partner")


class Scenario:
    """Base class of a Python scenario; override the hooks it needs.

    ``number``: the scenario number the run records (its ``scenario``
    key), from 100 to 999. ``coalition_partners``: partners are looked for
    in one's own coalition first (as in the exchange scenario).
    ``version``: recorded with the class's name in the run's checkpoints."""

    number = 100
    coalition_partners = False
    version = ""
    # Its own columns, recorded by ``record``: names (lower case letters,
    # digits and _, starting with a letter, no built-in column's name), or
    # (name, meaning) pairs.
    columns = ()

    def offer(self, ind, run):
        """The amount ``ind`` (an Individual) offers a partner, before its
        cost and noise. Defining it makes the run exchange
        (``nb_interactions`` rounds a year); ``resolve`` must then be
        defined too."""
        return 0

    def answer(self, ind, amount, run):
        """The amount ``ind`` returns for ``amount`` received, before its
        cost and noise (asked by ``exchange.answer``)."""
        return 0

    def resolve(self, exchange, run):
        """What an offer brings about: ``exchange.giver`` and
        ``exchange.receiver`` (Members), ``exchange.amount`` (after cost and
        noise), ``exchange.offered`` (what the offer named, before them),
        ``exchange.answer(amount)`` and ``exchange.tally(gain_giver,
        gain_receiver)``."""

    def year_start(self, member, run):
        """Each member of a group before the year's exchanges."""

    def year_end(self, group, run):
        """The group after the year's exchanges (its members are Members)."""

    def individual_bonus(self, ind, run):
        """Vitality ``ind`` gains when ageing."""
        return 0

    def group_bonus(self, group, run):
        """Vitality each member of ``group`` gains when ageing, asked once
        per group and year."""
        return 0

    def accepts(self, ind, other, run):
        """Whether ``ind`` takes ``other`` as a mate."""
        return True

    def extra_children(self, ind, mean_score, run):
        """Children ``ind`` is allowed beyond its drawn quota, from its
        group's mean score."""
        return 0

    def offer_to(self, ind, partner, run):
        """The amount ``ind`` offers ``partner`` (both Individuals), before
        its cost and noise: ``offer`` seeing whom the offer goes to. Define
        one of ``offer`` and ``offer_to``."""
        return 0

    def choose_partner(self, ind, group, run):
        """``ind``'s partner for this round of exchanges: the place (0 to
        ``len(group) - 1``) of another member of its ``group``, or -1 for no
        exchange this round. Without it the partner is drawn as in the
        exchange scenario (and ``coalition_partners`` applies)."""
        return -1

    def record(self, population, run):
        """The values of ``columns`` at each record of the curve file: one
        int per column, from ``population`` (its groups, ``len`` of them,
        ``population[k]``, and ``population.size``) as it stands before the
        year is lived. It observes only: a draw there fails the run."""
        return ()


def arguments(scenario):
    """What the compiled run needs of a scenario object: (object, hooks
    defined as bits, coalition partners, name, module, version)."""
    if scenario is None:
        return (None, 0, False, "", "", "")
    if not isinstance(scenario, Scenario):
        raise TypeError(f"scenario must be a tessara.Scenario, not {type(scenario).__name__}")
    cls = type(scenario)
    bits = 0
    for k, name in enumerate(HOOKS):
        if getattr(cls, name, None) is not getattr(Scenario, name):
            bits |= 1 << k
    if bits & 1 and bits & (1 << 10):
        raise TypeError(f"{cls.__name__} defines offer and offer_to: one of them makes the offers")
    if bits & (1 | 1 << 10) and not bits & 4:
        raise TypeError(f"{cls.__name__} defines offer without resolve: say what an offer brings about")
    columns = scenario.columns
    if isinstance(columns, str) or not all(
            isinstance(c, str) or (isinstance(c, tuple) and len(c) == 2 and all(isinstance(x, str) for x in c))
            for c in columns):
        raise TypeError(f"{cls.__name__}.columns: a list of names, or of (name, meaning) pairs")
    if columns and not bits & (1 << 9):
        raise TypeError(f"{cls.__name__} declares columns without record: say what they hold")
    if bits & (1 << 9) and not columns:
        bits &= ~(1 << 9)
    # A compiled scenario is compiled here, once for its class: what numba
    # refuses is said before any run begins.
    compiled = getattr(scenario, "_tessara_compiled", None)
    if compiled is not None:
        compiled()
    module = f"python:{cls.__module__}.{cls.__qualname__}"
    return (scenario, bits, bool(scenario.coalition_partners), cls.__qualname__, module, str(scenario.version))


rule_of_three = _tessara.rule_of_three
percent = _tessara.percent
Individual = _tessara.Individual
Member = _tessara.Member
Group = _tessara.Group
Population = _tessara.Population
Run = _tessara.Run
Exchange = _tessara.Exchange

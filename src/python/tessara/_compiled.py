# SPDX-License-Identifier: GPL-3.0-or-later
"""A scenario of one's own at compiled speed: a subclass of
``tessara.CompiledScenario`` whose hooks are plain functions (no ``self``;
``@staticmethod`` or not) that numba compiles into C callbacks. The run
calls them as it calls a C++ module's hooks, without the interpreter and
without the GIL: runs in threads compute at the same time.

    from tessara import fast

    class Favourable(tessara.CompiledScenario):
        number = 106
        genes = ("favorable",)

        @staticmethod
        def individual_bonus(ind, run):
            favorable = fast.locus(run, 0)
            return fast.rule_of_three(fast.free(run, 1), fast.gene(ind, run, favorable),
                                      fast.gene_max(run, favorable))

A hook sees the run through ``tessara.fast`` only (what numba compiles in
nopython mode: ints, floats, loops; no Python objects); ``numba.njit`` on a
hook is allowed, not needed. The hooks, their
arguments and what they return are those of ``tessara.Scenario``, but
``record``, which sets its columns' values with ``tessara.fast.set_value``
instead of returning them. The class is compiled
once, at its first run (one or two seconds); a hook that numba cannot
compile, or that returns what is not an int, is refused then with
TypeError. An exception raised in a hook fails the run with tessara.Error
(numba does not keep its message).
"""

import threading

from ._scenario import HOOKS, Scenario

# What each hook receives before ``run`` ("p" a pointer, "i" an int, "d" a
# float), and what it returns ("int", "bool" or None).
_FORMS = {
    "offer": ("p", "int"),
    "answer": ("pi", "int"),
    "resolve": ("p", None),
    "year_start": ("p", None),
    "year_end": ("p", None),
    "individual_bonus": ("p", "int"),
    "group_bonus": ("p", "int"),
    "accepts": ("pp", "bool"),
    "extra_children": ("pd", "int"),
    "offer_to": ("pp", "int"),
    "choose_partner": ("pp", "int"),
    "record": ("p", None),
}

# Each class's compiled hooks, made once: (addresses, the cfunc objects
# that hold the code).
_compiled = {}
_lock = threading.Lock()


class CompiledScenario(Scenario):
    """Base class of a compiled scenario; define the hooks it needs as
    functions of the hook's arguments without ``self``.

    ``genes``: the gene names its hooks read, ``tessara.fast.locus(run, k)``
    giving the locus of ``genes[k]`` in the run (resolved at its first hook
    call: a gene no locus declares fails the run). ``messages``: the
    messages ``tessara.fast.fail(run, k)`` fails the run with. ``number``,
    ``version`` and ``coalition_partners`` as for ``tessara.Scenario``."""

    genes = ()
    messages = ()

    def _tessara_compiled(self):
        """(the callbacks' addresses in the order of the hooks, 0 for one
        left out; the gene names; the messages), compiling the class the
        first time."""
        cls = type(self)
        addresses = _compile(cls)
        columns = tuple((c, "") if isinstance(c, str) else tuple(c) for c in cls.columns)
        return (addresses, tuple(_names(cls, "genes")), tuple(_names(cls, "messages")), columns)


def _names(cls, attribute):
    names = getattr(cls, attribute)
    if isinstance(names, str) or not all(isinstance(n, str) for n in names):
        raise TypeError(f"{cls.__name__}.{attribute}: a tuple of strings")
    return names


def _compile(cls):
    with _lock:
        done = _compiled.get(cls)
        if done is None:
            done = _compiled[cls] = _make(cls)
        return done[0]


def _make(cls):
    from . import fast  # numba, needed from here only
    import numba
    from numba import types

    kinds = {"p": types.voidptr, "i": types.int64, "d": types.float64}
    addresses = []
    kept = []
    for name in HOOKS:
        function = getattr(cls, name)
        if function is getattr(Scenario, name):
            addresses.append(0)
            continue
        # A function the user decorated with numba.njit already: its Python function.
        function = getattr(function, "py_func", function)
        form, result = _FORMS[name]
        arguments = tuple(kinds[k] for k in form) + (types.voidptr,)
        try:
            user = numba.njit(arguments)(function)
        except Exception as e:
            raise TypeError(f"{cls.__name__}.{name} cannot be compiled by numba: {e}") from e
        returned = user.nopython_signatures[0].return_type
        if result == "int" and not isinstance(returned, types.Integer):
            raise TypeError(f"{cls.__name__}.{name} must return an int, not {returned}")
        if result == "bool" and not isinstance(returned, (types.Integer, types.Boolean)):
            raise TypeError(f"{cls.__name__}.{name} must return a bool, not {returned}")
        wrapper = numba.cfunc(types.int64(*arguments))(_wrapper(user, len(form), result, fast._raised))
        kept.append(wrapper)
        addresses.append(wrapper.address)
    return tuple(addresses), kept


def _wrapper(user, arity, result, raised):
    """The hook as its callback: its result as an int64 (0 for a hook that
    returns nothing), an exception raised in it handed to the run."""
    import numba

    if arity == 1:
        if result is None:
            def hook(a, run):
                try:
                    user(a, run)
                except Exception:
                    raised(run)
                return 0
        else:
            def hook(a, run):
                try:
                    return numba.int64(user(a, run))
                except Exception:
                    raised(run)
                    return 0
    else:
        def hook(a, b, run):
            try:
                return numba.int64(user(a, b, run))
            except Exception:
                raised(run)
                return 0
    return numba.njit(hook)

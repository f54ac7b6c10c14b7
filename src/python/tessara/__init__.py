# SPDX-License-Identifier: GPL-3.0-or-later
"""tessara from Python: run, step and read simulations.

    import tessara
    sim = tessara.Simulation("scenario3_echange.tso", seed=7, parametre3=150)
    sim.run()
    curves = sim.curves()          # years x named columns, as the curve file
    curves.to_pandas().plot(x="year")

Each Simulation owns its whole run; ``step`` and ``run`` release the GIL, so
simulations in different Python threads compute at the same time, and Ctrl+C
stops them after the current year. A fatal error of a run raises
``tessara.Error`` (a RuntimeError): str() is the report the program prints,
``.message`` and ``.detail`` what it appends to "tessara.err"; the run is
then unusable but safe. Refused parameters raise ValueError.

``sim.save("history.chk")`` writes the run's checkpoint (and its curves so
far beside it); ``tessara.Simulation.load("history.chk", directory, **changes)``
goes on from it, in place or as a branch in another directory with some keys
changed (free parameters, rates, the year limit): one saved history, several
futures.

``class MyRules(tessara.Scenario)`` writes a scenario of one's own in Python
(``tessara.Simulation(..., scenario=MyRules())``, docs/scenarios.md);
``class MyRules(tessara.CompiledScenario)`` the same at compiled speed, its
hooks compiled by numba and asking the run through ``tessara.fast``.

The names of keys and columns are the program's own: ``tessara.keys()`` is
the table its reader checks values against, ``tessara.columns(parameters)``
the columns a run of those parameters records. ``tessara.examples`` gives
the paths of the example files shipped with the module.
"""

from . import _tessara, examples
from ._batch import batch
from ._compiled import CompiledScenario
from ._files import Curves, Runlog, read_curves, read_runlog
from ._parameters import Column, Key, column_table, columns, keys, read_parameters
from ._scenario import Exchange, Group, Individual, Member, Population, Run, Scenario, percent, rule_of_three
from ._simulation import Simulation, State
from ._tables import Table
from ._tessara import Error

# Shown, pickled and documented as tessara's own.
for _public in (batch, Curves, Runlog, Column, Key, Simulation, State, Table, Error, read_curves, read_runlog,
                read_parameters, keys, columns, column_table, Scenario, CompiledScenario, Individual, Member, Group,
                Population, Run, Exchange, rule_of_three, percent):
    _public.__module__ = "tessara"
del _public

__version__ = _tessara.version()

__all__ = [
    "Simulation", "State", "batch", "Curves", "Error", "read_curves", "read_runlog", "Runlog",
    "read_parameters", "keys", "Key", "columns", "column_table", "Column", "Table",
    "Scenario", "CompiledScenario", "Individual", "Member", "Group", "Population", "Run", "Exchange",
    "rule_of_three", "percent",
    "examples",
]

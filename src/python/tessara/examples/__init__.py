# SPDX-License-Identifier: GPL-3.0-or-later
"""The example files of tessara, shipped with the module, so that a pip or
Debian install needs no checkout of the sources.

    import tessara
    from tessara import examples
    examples.names()                       # ['echange_sweep.exp', 'optimiseur_bits.tso', ...]
    sim = tessara.Simulation(examples.path("scenario3_echange.tso"), seed=7)
    examples.copy("optimiseur_bits.tso", "runs/demo")   # for the program, which writes beside it

The ready parameter files (``*.tso``), the experiment file of the sweep tool
(``echange_sweep.exp``), the Python examples (``python/``), the scenarios of
one's own (``scenarios/``: ``echange.py``, ``reputation.py``, the compiled
``echange_compile.py`` and ``favorable_compile.py``, and the C++
module ``gene_favorable/`` with its CMakeLists.txt) and the program embedding
tessara (``embarque/pas_a_pas.cpp``).
"""
import os
import shutil

__all__ = ["DIRECTORY", "names", "path", "copy"]

#: The directory the example files are in.
DIRECTORY = os.path.dirname(os.path.abspath(__file__))


def names():
    """The example files, as paths relative to ``DIRECTORY`` (``"python/replicates.py"``), sorted."""
    trouves = []
    for dossier, sous_dossiers, fichiers in os.walk(DIRECTORY):
        sous_dossiers[:] = sorted(d for d in sous_dossiers if d != "__pycache__")
        for f in fichiers:
            chemin = os.path.relpath(os.path.join(dossier, f), DIRECTORY)
            if chemin != "__init__.py" and not f.endswith(".pyc"):
                trouves.append(chemin.replace(os.sep, "/"))
    return sorted(trouves)


def path(name):
    """The absolute path of the example ``name`` (one of ``names()``).

    Raises FileNotFoundError, naming the examples there are, for another name."""
    chemin = os.path.join(DIRECTORY, *name.split("/"))
    if name == "__init__.py" or not os.path.isfile(chemin):
        raise FileNotFoundError("no example %r; the examples are: %s" % (name, ", ".join(names())))
    return chemin


def copy(name, directory):
    """Copies the example ``name`` into ``directory`` (made if missing) and
    returns the copy's path: the program writes a run's curve file beside its
    parameter file, which must then be somewhere one may write."""
    os.makedirs(directory, exist_ok=True)
    return shutil.copy(path(name), os.path.join(directory, os.path.basename(name)))

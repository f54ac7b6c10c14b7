# SPDX-License-Identifier: GPL-3.0-or-later
"""Many runs of one set of parameters in one call: a grid of varied keys
times replicates, run on threads, on any concurrent.futures executor, or on a
dask.distributed cluster, gathered into one tidy table."""

import itertools
import os
import random
import shutil
import tempfile

from . import _simulation


def _portable(parameters):
    """What a worker needs to make the parameters again, wherever it runs: a
    dict as it is, a file as (its name, its text) (its comments name the
    genes, and so the columns)."""
    if isinstance(parameters, dict):
        return dict(parameters)
    path = os.fsdecode(os.fspath(parameters))
    with open(path, "rb") as f:
        return (os.path.basename(path), f.read())


def run_one(parameters, changes, seed, scenario):
    """One run of the grid, in a temporary directory of its own: (columns,
    values) of its curves. A top-level function, so that a process pool or a
    dask worker can be handed it."""
    work = tempfile.mkdtemp(prefix="tessara-batch-")
    try:
        if isinstance(parameters, tuple):
            name, text = parameters
            parameters = os.path.join(work, name)
            with open(parameters, "wb") as f:
                f.write(text)
        if scenario is not None:
            changes = dict(changes, scenario=scenario)
        sim = _simulation.Simulation(parameters, directory=os.path.join(work, "run"), seed=seed, **changes)
        try:
            sim.run()
            curves = sim.curves()
        finally:
            sim.close()
        return curves.columns, curves.values
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _is_dask(executor):
    return type(executor).__module__.split(".")[0] == "distributed"


def batch(parameters, vary=None, replicates=1, seed=None, years=None, executor=None, scenario=None, **changes):
    """Runs every combination of ``vary`` ({key: [values]}) ``replicates``
    times and returns one pandas DataFrame, one row per run and recorded
    year: the varied keys, ``replicate``, ``seed``, then the curves' columns
    ("year" first, a user scenario's own last).

    ``parameters``: a parameter file or a dict, as for ``Simulation``;
    ``changes`` (keyword arguments) are set on every run. ``seed``: replicate
    r of every combination runs with seed ``seed + r`` (the same seeds across
    combinations); without it one base seed is drawn and shown in the
    ``seed`` column. ``years``: the year limit of every run (its
    ``nb_periodes_de_vie``). ``scenario``: a ``tessara.Scenario`` object for
    every run (copied to process or dask workers: it must pickle).

    ``executor``: None runs on threads (the computing releases the GIL), as
    many as processors; else any ``concurrent.futures`` executor (a
    ``ProcessPoolExecutor``...) or a ``dask.distributed.Client``, so that the
    same call runs on a cluster. The frame is the same whichever runs it."""
    import pandas

    vary = dict(vary or {})
    for key, values in vary.items():
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise TypeError(f"vary[{key!r}]: a list of values")
        vary[key] = list(values)
    if not isinstance(replicates, int) or isinstance(replicates, bool) or replicates < 1:
        raise ValueError(f"replicates: a positive integer, not {replicates!r}")
    if seed is None:
        seed = random.SystemRandom().randrange(0, 2 ** 31 - replicates)
    if not isinstance(seed, int) or isinstance(seed, bool) or not 0 <= seed <= 2 ** 31 - 1 - (replicates - 1):
        raise ValueError(f"seed: from 0 to {2 ** 31 - 1 - (replicates - 1)} for {replicates} replicates, not {seed!r}")
    if years is not None:
        changes["nb_periodes_de_vie"] = years
    portable = _portable(parameters)
    keys = list(vary)
    tasks = []
    for combination in itertools.product(*(vary[k] for k in keys)):
        for r in range(replicates):
            tasks.append((dict(zip(keys, combination)), r, seed + r))

    own = executor is None
    if own:
        from concurrent.futures import ThreadPoolExecutor
        executor = ThreadPoolExecutor(max_workers=os.cpu_count() or 1)
    try:
        if _is_dask(executor):
            futures = [executor.submit(run_one, portable, dict(changes, **combination), s, scenario, pure=False)
                       for combination, _, s in tasks]
        else:
            futures = [executor.submit(run_one, portable, dict(changes, **combination), s, scenario)
                       for combination, _, s in tasks]
        results = [f.result() for f in futures]
    finally:
        if own:
            executor.shutdown()

    frames = []
    for (combination, r, s), (columns, values) in zip(tasks, results):
        frame = pandas.DataFrame(values, columns=columns)
        for position, key in enumerate(keys):
            frame.insert(position, key, combination[key])
        frame.insert(len(keys), "replicate", r)
        frame.insert(len(keys) + 1, "seed", s)
        frames.append(frame)
    if not frames:
        return pandas.DataFrame(columns=keys + ["replicate", "seed"])
    return pandas.concat(frames, ignore_index=True)

# SPDX-License-Identifier: GPL-3.0-or-later
"""prepare: expands an experiment file into one directory per run.

The runs are written one at a time as the combinations are drawn, so memory
does not hold the grid, only the seeds given so far (four bytes each, twice
over). Everything is made inside the experiment's directory; the file
`prepared` is written last, and until then a file `preparing` says the
directory is unfinished: an interrupted prepare (Ctrl+C, SIGTERM, SIGHUP)
removes what it made, and one killed outright is cleared by the next.
"""

import array
import csv
import hashlib
import os
import shutil
import signal

from . import experiment, layout, parameters, program
from .errors import SweepError

SEED_MAX = 2 ** 31 - 1  # tessara's graine is a non-negative 32-bit int
PREPARING = "preparing"
PREPARING_TEXT = "tessara-sweep: this directory is being prepared\n"


def seed_of(master, combo, replicate, salt=0):
    """A run's seed: the first 4 bytes of SHA-256 of
    "<master>|<key>=<value>,...|<replicate>" (keys sorted, salt appended as
    "|<salt>" when not 0), big-endian, top bit cleared."""
    text = "%d|%s|%d" % (master, ",".join("%s=%d" % kv for kv in sorted(combo.items())), replicate)
    if salt:
        text += "|%d" % salt
    return int.from_bytes(hashlib.sha256(text.encode()).digest()[:4], "big") & SEED_MAX


class SeedSet:
    """The seeds given so far: an open-addressing table of 32-bit slots."""

    EMPTY = 0xFFFFFFFF  # above SEED_MAX: never a seed

    def __init__(self, count):
        size = 8
        while size < 2 * count:
            size *= 2
        self.mask = size - 1
        self.slots = array.array("I", [self.EMPTY]) * size

    def add(self, seed):
        """Adds a seed; False when it was there already."""
        i = (seed * 0x9E3779B1) & self.mask
        while True:
            slot = self.slots[i]
            if slot == self.EMPTY:
                self.slots[i] = seed
                return True
            if slot == seed:
                return False
            i = (i + 1) & self.mask


def expand(exp):
    """The runs of an experiment, combination by combination, replicates within,
    one at a time."""
    total = exp.run_count()
    used = SeedSet(total)
    run_id = 0
    for c, combo in enumerate(exp.combinations(), 1):
        for rep in range(1, exp.replicates + 1):
            # Two runs never share a seed: a clash takes the next salt.
            salt = 0
            seed = seed_of(exp.seed, combo, rep)
            while not used.add(seed):
                salt += 1
                seed = seed_of(exp.seed, combo, rep, salt)
            run_id += 1
            yield layout.Run(run_id, c, rep, seed, combo, layout.run_directory_name(run_id, total))


def run_file(exp, template, run):
    overrides = dict(exp.fixed)
    overrides.update(run.values)
    overrides["graine"] = run.seed
    header = [
        "# tessara-sweep run %d: combination %d, replicate %d, seed %d"
        % (run.run_id, run.combination, run.replicate, run.seed),
        "# from %s; the values below replace the base's (its lines are kept, marked #replaced#)."
        % os.path.basename(exp.base),
        "# Replay alone: touch tessara.mem && tessara run.tso",
    ]
    return template.text(header, overrides)


def is_experiment_dir(path):
    return os.path.isfile(os.path.join(path, layout.PREPARED)) and os.path.isfile(os.path.join(path, layout.MANIFEST))


class Interrupted(BaseException):
    """SIGTERM or SIGHUP during a prepare: unwinds like Ctrl+C, cleaning up."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def _raise(signum, _frame):
    raise Interrupted(signum)


def _unfinished(target):
    """A preparation that never ended: our marker, no `prepared`."""
    if os.path.exists(os.path.join(target, layout.PREPARED)):
        return False
    try:
        return layout.read_file(os.path.join(target, PREPARING)).decode("latin-1") == PREPARING_TEXT
    except OSError:
        return False


def _make_room(target, digest, start_over):
    """Clears the way for a preparation; False when there is nothing to do."""
    if os.path.islink(target):
        raise SweepError("%s is a symbolic link: name the directory itself" % target)
    if not os.path.exists(target):
        return True
    if not os.path.isdir(target):
        raise SweepError("%s exists and is not an experiment directory" % target)
    if _unfinished(target):
        print("%s: an interrupted preparation is cleared" % target)
        shutil.rmtree(target)
        return True
    if not is_experiment_dir(target):
        if os.listdir(target):
            raise SweepError("%s exists and is not an experiment directory" % target)
        os.rmdir(target)
        return True
    same = layout.read_file(os.path.join(target, layout.PREPARED)).decode("latin-1").strip() == digest
    if same and not start_over:
        print("%s is already prepared from this file: nothing to do" % target)
        return False
    if not start_over:
        raise SweepError("%s was prepared from a different experiment or base file; "
                         "pass --start-over to delete it with all its runs and prepare it again" % target)
    shutil.rmtree(target)
    return True


def prepare(experiment_file, target, tessara, start_over=False, max_runs=experiment.MAX_RUNS):
    """tessara: the program.Program whose key table and columns the experiment is checked against."""
    exp = experiment.read(experiment_file, tessara, max_runs)
    digest = exp.digest()
    target = os.path.abspath(target)
    if not _make_room(target, digest, start_over):
        return
    try:
        os.mkdir(target)
    except OSError as e:
        raise SweepError("cannot create the experiment directory %s: %s" % (target, e.strerror))
    handlers = {s: signal.signal(s, _raise) for s in (signal.SIGTERM, signal.SIGHUP)}
    try:
        _write(exp, target, digest, tessara)
    except BaseException:
        shutil.rmtree(target, ignore_errors=True)
        raise
    finally:
        for s, h in handlers.items():
            signal.signal(s, h)
    runs = exp.run_count()
    print("prepared %s: %d combinations x %d replicates = %d runs"
          % (target, runs // exp.replicates, exp.replicates, runs))


def _write(exp, target, digest, tessara):
    def create(name, text, encoding="latin-1"):
        with open(os.path.join(target, name), "w", encoding=encoding, newline="") as f:
            f.write(text)

    create(PREPARING, PREPARING_TEXT)
    with open(os.path.join(target, "experiment.txt"), "wb") as f:
        f.write(exp.text)
    create("base.tso", exp.base_text)
    create("curves", " ".join(exp.curves) + "\n" if exp.curves else "")
    os.mkdir(os.path.join(target, "runs"))
    template = parameters.RunFile(exp.base_text, set(exp.fixed) | set(exp.varied) | {"graine"})
    with open(os.path.join(target, layout.MANIFEST), "w", newline="") as manifest:
        rows = csv.writer(manifest, lineterminator="\n")
        rows.writerow(layout.manifest_header(exp.varied))
        for run in expand(exp):
            directory = os.path.join(target, run.directory)
            os.mkdir(directory)
            with open(os.path.join(directory, layout.RUN_TSO), "w", encoding="latin-1", newline="") as f:
                f.write(run_file(exp, template, run))
            if exp.curves and run.replicate == 1:
                # The columns are the program's answer for the combination's
                # first run file. One it refuses records nothing: its runs
                # fail, as they would without a curves line.
                try:
                    columns = tessara.columns(os.path.join(directory, layout.RUN_TSO))
                except program.Refused:
                    columns = None
                if columns is not None:
                    experiment.check_curves(exp, run.values, columns)
            rows.writerow(layout.manifest_row(run, exp.varied))
    create(layout.PREPARED, digest + "\n")
    os.remove(os.path.join(target, PREPARING))

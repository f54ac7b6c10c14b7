# SPDX-License-Identifier: GPL-3.0-or-later
"""Where an experiment directory keeps things, and its manifest.

    EXP/experiment.txt     the experiment file as prepared
    EXP/base.tso           the base parameter file as prepared
    EXP/manifest.csv       one row per run
    EXP/prepared           digest of the two files above, written last
    EXP/runs/NNNN/run.tso  one directory per run; the run's own files beside it
    EXP/parallel/          GNU parallel's job logs and run list
    EXP/slurm/             sbatch scripts, their run lists, submitted job ids
    EXP/results/           collected tables

The tool writes and removes only under EXP: a run's directory is named by its
run id (a manifest that says otherwise is refused), and a directory or file of
the experiment that is a symbolic link is neither written through nor read.
"""

import csv
import os
import stat

from .errors import SweepError

RUN_TSO = "run.tso"
RUN_TSD = "run.tsd"
RUN_CHK = "run.chk"
STARTED = "sweep-started.json"
RESULT = "sweep-result.json"
MANIFEST = "manifest.csv"
PREPARED = "prepared"
FIXED_COLUMNS = ["run_id", "combination", "replicate", "seed"]


class Run:
    __slots__ = ("run_id", "combination", "replicate", "seed", "values", "directory")

    def __init__(self, run_id, combination, replicate, seed, values, directory):
        self.run_id = run_id
        self.combination = combination
        self.replicate = replicate
        self.seed = seed
        self.values = values          # varied key -> value
        self.directory = directory    # relative to the experiment directory: runs/NNNN


def run_directory_name(run_id, total):
    return "runs/%0*d" % (max(4, len(str(total))), run_id)


def manifest_header(varied):
    return FIXED_COLUMNS + list(varied) + ["directory"]


def manifest_row(run, varied):
    return [run.run_id, run.combination, run.replicate, run.seed] + [run.values[k] for k in varied] + [run.directory]


def read_file(path):
    """The bytes of a file of the experiment; a symbolic link is not followed (OSError)."""
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
    with open(fd, "rb") as f:
        return f.read()


def open_text(path):
    """A text file of the experiment opened for reading, never through a symbolic link."""
    return open(os.open(path, os.O_RDONLY | os.O_NOFOLLOW), "r", encoding="latin-1", newline="")


def create_text(path):
    """A file of the experiment made (or emptied) for writing text; a symbolic
    link in its place is an error (OSError), never followed."""
    return open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o644), "w", newline="")


class Manifest:
    """An experiment directory and its manifest, read row by row on each pass:
    nothing of the size of the sweep is kept in memory."""

    def __init__(self, experiment_dir):
        self.given = experiment_dir
        self.dir = os.path.realpath(experiment_dir)
        self.file = os.path.join(experiment_dir, MANIFEST)
        if not os.path.isfile(os.path.join(self.dir, PREPARED)) or not os.path.isfile(self.file):
            raise SweepError("%s is not a prepared experiment (no %s)" % (experiment_dir, MANIFEST))
        self._check_directory("runs")
        with open_text(self.file) as f:
            header = next(csv.reader(f), [])
        if header[:4] != FIXED_COLUMNS or header[-1:] != ["directory"] or len(set(header)) != len(header):
            raise SweepError("%s:1: not the header of a manifest (%s, the varied keys, directory)"
                             % (self.file, ", ".join(FIXED_COLUMNS)))
        self.varied = header[4:-1]

    def _check_directory(self, name):
        """A directory of the experiment, missing or real: never a link out of it."""
        path = os.path.join(self.dir, name)
        try:
            mode = os.lstat(path).st_mode
        except FileNotFoundError:
            return path
        if not stat.S_ISDIR(mode):
            raise SweepError("%s is not a directory (a symbolic link or a file): the experiment is left as it is"
                             % os.path.join(self.given, name))
        return path

    def folder(self, name):
        """EXP/name, made if missing, for the tool's own files."""
        path = self._check_directory(name)
        os.makedirs(path, exist_ok=True)
        return path

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run_path(self, run, *parts):
        return os.path.join(self.dir, run.directory, *parts)

    def runs(self):
        """Every run in run id order, each row checked as it is read."""
        with open_text(self.file) as f:
            reader = csv.reader(f)
            try:
                yield from self._checked(reader)
            except csv.Error as e:
                raise SweepError("%s:%d: %s" % (self.file, reader.line_num, e))

    def _checked(self, reader):
        next(reader, None)
        width = None
        previous = None
        for row in reader:
            where = "%s:%d" % (self.file, reader.line_num)
            if len(row) != len(self.varied) + 5:
                raise SweepError("%s: %d fields, the header has %d" % (where, len(row), len(self.varied) + 5))
            try:
                numbers = [int(v) for v in row[:-1]]
            except ValueError:
                raise SweepError("%s: a field that is not an integer" % where)
            run_id, combination, replicate, seed = numbers[:4]
            expected_id = previous.run_id + 1 if previous else 1
            if run_id != expected_id:
                raise SweepError("%s: run %d where run %d was expected" % (where, run_id, expected_id))
            if width is None:
                # The width of the numbers is the first run's (4 or more digits).
                digits = row[-1][len("runs/"):]
                width = len(digits) if row[-1].startswith("runs/") and digits.isdigit() else 4
                width = max(4, width)
            directory = "runs/%0*d" % (width, run_id)
            if row[-1] != directory:
                raise SweepError("%s: run %d has the directory '%s', not %s" % (where, run_id, row[-1], directory))
            values = dict(zip(self.varied, numbers[4:]))
            if previous and not (combination == previous.combination and values == previous.values
                                 or combination == previous.combination + 1):
                raise SweepError("%s: combination %d does not follow the runs before it" % (where, combination))
            if not previous and combination != 1:
                raise SweepError("%s: the first run is not of combination 1" % where)
            previous = Run(run_id, combination, replicate, seed, values, directory)
            yield previous

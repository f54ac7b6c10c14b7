"""Where an experiment directory keeps things, and its manifest.

    EXP/experiment.txt     the experiment file as prepared
    EXP/base.tso           the base parameter file as prepared
    EXP/manifest.csv       one row per run
    EXP/prepared           digest of the two files above
    EXP/runs/NNNN/run.tso  one directory per run; the run's own files beside it
    EXP/parallel/          GNU parallel's job log and run list
    EXP/slurm/             sbatch scripts, their run lists, submitted job ids
    EXP/results/           collected tables
"""

import csv
import os

RUN_TSO = "run.tso"
RUN_TSD = "run.tsd"
STARTED = "sweep-started.json"
RESULT = "sweep-result.json"


class Run:
    def __init__(self, run_id, combination, replicate, seed, values, directory):
        self.run_id = run_id
        self.combination = combination
        self.replicate = replicate
        self.seed = seed
        self.values = values          # varied key -> value
        self.directory = directory    # relative to the experiment directory


def run_directory_name(run_id, total):
    return os.path.join("runs", "%0*d" % (max(4, len(str(total))), run_id))


def write_manifest(path, varied, runs):
    with open(path, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["run_id", "combination", "replicate", "seed"] + varied + ["directory"])
        for r in runs:
            w.writerow([r.run_id, r.combination, r.replicate, r.seed] + [r.values[k] for k in varied] + [r.directory])


class Manifest:
    def __init__(self, experiment_dir):
        self.dir = os.path.abspath(experiment_dir)
        path = os.path.join(self.dir, "manifest.csv")
        if not os.path.isfile(path):
            raise SystemExit("tessara-sweep: %s is not a prepared experiment (no manifest.csv)" % experiment_dir)
        with open(path, newline="") as f:
            rows = list(csv.reader(f))
        header = rows[0]
        self.varied = header[4:-1]
        self.runs = []
        for row in rows[1:]:
            values = dict(zip(self.varied, (int(v) for v in row[4:-1])))
            self.runs.append(Run(int(row[0]), int(row[1]), int(row[2]), int(row[3]), values, row[-1]))
        self.by_id = {r.run_id: r for r in self.runs}

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def run_path(self, run, *parts):
        return os.path.join(self.dir, run.directory, *parts)

    def combinations(self):
        """combination id -> {key: value}, in order."""
        result = {}
        for r in self.runs:
            result.setdefault(r.combination, r.values)
        return result

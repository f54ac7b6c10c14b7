"""prepare: expands an experiment file into one directory per run."""

import hashlib
import os
import shutil
import sys
import tempfile

from . import experiment, layout, parameters

SEED_MAX = 2 ** 31 - 1  # tessara's graine is a non-negative 32-bit int


def seed_of(master, combo, replicate, salt=0):
    """A run's seed: the first 4 bytes of SHA-256 of
    "<master>|<key>=<value>,...|<replicate>" (keys sorted, salt appended as
    "|<salt>" when not 0), big-endian, top bit cleared."""
    text = "%d|%s|%d" % (master, ",".join("%s=%d" % kv for kv in sorted(combo.items())), replicate)
    if salt:
        text += "|%d" % salt
    return int.from_bytes(hashlib.sha256(text.encode()).digest()[:4], "big") & SEED_MAX


def expand(exp):
    """The runs of an experiment, combination by combination, replicates within."""
    combos = exp.combinations()
    total = len(combos) * exp.replicates
    runs = []
    used = set()
    for c, combo in enumerate(combos, 1):
        for rep in range(1, exp.replicates + 1):
            # Two runs never share a seed: a clash takes the next salt.
            salt = 0
            seed = seed_of(exp.seed, combo, rep)
            while seed in used:
                salt += 1
                seed = seed_of(exp.seed, combo, rep, salt)
            used.add(seed)
            run_id = len(runs) + 1
            runs.append(layout.Run(run_id, c, rep, seed, combo, layout.run_directory_name(run_id, total)))
    return runs


def run_file(exp, run):
    overrides = dict(exp.fixed)
    overrides.update(run.values)
    overrides["graine"] = run.seed
    header = [
        "# tessara-sweep run %d: combination %d, replicate %d, seed %d" % (run.run_id, run.combination,
                                                                          run.replicate, run.seed),
        "# from %s; the values below replace the base's (its lines are kept, marked #replaced#)."
        % os.path.basename(exp.base),
        "# Replay alone: touch tessara.mem && tessara run.tso",
    ]
    return parameters.with_values(exp.base_text, overrides, header)


def is_experiment_dir(path):
    return os.path.isfile(os.path.join(path, "prepared")) and os.path.isfile(os.path.join(path, "manifest.csv"))


def prepare(experiment_file, target, start_over=False):
    exp = experiment.read(experiment_file)
    digest = exp.digest()
    target = os.path.abspath(target)
    if os.path.exists(target):
        if not is_experiment_dir(target):
            if os.path.isdir(target) and not os.listdir(target):
                os.rmdir(target)
            else:
                raise SystemExit("tessara-sweep: %s exists and is not an experiment directory" % target)
        else:
            with open(os.path.join(target, "prepared")) as f:
                same = f.read().strip() == digest
            if same and not start_over:
                print("%s is already prepared from this file: nothing to do" % target)
                return
            if not start_over:
                raise SystemExit("tessara-sweep: %s was prepared from a different experiment or base file;\n"
                                 "  pass --start-over to delete it with all its runs and prepare it again" % target)
            shutil.rmtree(target)

    runs = expand(exp)
    # Built aside and renamed: an interrupted prepare leaves nothing half made.
    parent = os.path.dirname(target)
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".prepare-", dir=parent)
    try:
        with open(os.path.join(work, "experiment.txt"), "wb") as f:
            f.write(exp.text)
        with open(os.path.join(work, "base.tso"), "w", encoding="latin-1", newline="") as f:
            f.write(exp.base_text)
        for r in runs:
            os.makedirs(os.path.join(work, r.directory))
            with open(os.path.join(work, r.directory, layout.RUN_TSO), "w", encoding="latin-1", newline="") as f:
                f.write(run_file(exp, r))
        layout.write_manifest(os.path.join(work, "manifest.csv"), exp.varied, runs)
        with open(os.path.join(work, "curves"), "w") as f:
            f.write(" ".join(exp.curves) + "\n" if exp.curves else "")
        with open(os.path.join(work, "prepared"), "w") as f:
            f.write(digest + "\n")
        os.chmod(work, 0o755)
        os.rename(work, target)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    print("prepared %s: %d combinations x %d replicates = %d runs"
          % (target, len(runs) // exp.replicates, exp.replicates, len(runs)), file=sys.stdout)

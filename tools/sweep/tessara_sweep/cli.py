"""tessara-sweep's command line."""

import argparse
import os
import shutil
import sys

from . import experiment, layout, status


def default_tessara():
    """tessara installed beside this tool, else the one on PATH."""
    here = os.path.dirname(os.path.realpath(sys.argv[0]))
    beside = os.path.join(here, "tessara")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    return shutil.which("tessara") or "tessara"


def _tessara(args):
    path = args.tessara or default_tessara()
    found = shutil.which(path) if os.sep not in path else path
    if not found or not os.access(found, os.X_OK):
        raise SystemExit("tessara-sweep: no tessara program at '%s' (give one with --tessara)" % path)
    return os.path.abspath(found)


def _tool():
    """How engines call this tool back: the same interpreter and script."""
    return [sys.executable, os.path.abspath(sys.argv[0])]


def _parser():
    p = argparse.ArgumentParser(prog="tessara-sweep",
                                description="Parameter sweeps of tessara runs with replicates, "
                                            "on GNU parallel or a Slurm cluster.")
    sub = p.add_subparsers(dest="command", required=True, metavar="COMMAND")

    s = sub.add_parser("prepare", help="expand an experiment file into an experiment directory")
    s.add_argument("experiment_file")
    s.add_argument("directory", nargs="?", help="default: the file's name without its extension")
    s.add_argument("--start-over", action="store_true",
                   help="delete an experiment prepared from another file, with all its runs")

    s = sub.add_parser("run", help="run every run not done through GNU parallel")
    s.add_argument("directory")
    s.add_argument("--jobs", "-j", default="100%", help="runs at a time on each machine (parallel's --jobs)")
    s.add_argument("--sshloginfile", help="machines to run on, passed to parallel (shared file system)")
    s.add_argument("--tessara", help="the tessara program (default: beside this tool, else on PATH)")

    s = sub.add_parser("slurm", help="submit every run not done as a Slurm job array")
    s.add_argument("directory")
    s.add_argument("--max-running", type=int, help="tasks running at once (the %%M of --array)")
    s.add_argument("--time", help="time limit of one run (sbatch --time)")
    s.add_argument("--mem", help="memory of one run (sbatch --mem)")
    s.add_argument("--partition")
    s.add_argument("--account")
    s.add_argument("--job-name", default="tessara-sweep")
    s.add_argument("--sbatch-arg", action="append", help="one more #SBATCH line, e.g. --sbatch-arg=--qos=short")
    s.add_argument("--array-limit", type=int, default=1000,
                   help="most tasks in one array (the cluster's MaxArraySize - 1); more runs go as several arrays")
    s.add_argument("--dry-run", action="store_true", help="write the script only")
    s.add_argument("--tessara", help="the tessara program, as the compute nodes see it")

    s = sub.add_parser("status", help="done / failed / incomplete / not started, per combination")
    s.add_argument("directory")

    s = sub.add_parser("collect", help="merge the finished runs into results/*.csv")
    s.add_argument("directory")

    s = sub.add_parser("plot", help="mean curve of a column per combination, +- one standard deviation")
    s.add_argument("directory")
    s.add_argument("column", help="a curve column of results/summary.csv, e.g. locus2")
    s.add_argument("-o", "--output", help="PNG or SVG file (default: results/COLUMN.png)")
    s.add_argument("--title")

    s = sub.add_parser("run-one")
    s.add_argument("--engine", required=True)
    s.add_argument("--tessara", required=True)
    s.add_argument("directory")
    s.add_argument("run_id", type=int)
    # The engines' entry point stays out of the help.
    sub._choices_actions = [a for a in sub._choices_actions if a.dest != "run-one"]
    return p


def main(argv=None):
    args = _parser().parse_args(argv)
    if args.command == "prepare":
        from . import prepare
        target = args.directory or os.path.splitext(os.path.basename(args.experiment_file))[0]
        try:
            prepare.prepare(args.experiment_file, target, args.start_over)
        except experiment.ExperimentError as e:
            print("tessara-sweep: %s" % e, file=sys.stderr)
            return 2
        return 0
    manifest = layout.Manifest(args.directory)
    if args.command == "run":
        from . import engine_parallel
        return engine_parallel.run(manifest, args.jobs, _tool(), _tessara(args), args.sshloginfile)
    if args.command == "slurm":
        from . import engine_slurm
        # A dry run may be written on a machine without tessara, for the cluster's.
        if args.dry_run:
            tessara = args.tessara or default_tessara()
        else:
            tessara = _tessara(args)
        return engine_slurm.submit(manifest, _tool(), tessara, args)
    if args.command == "status":
        states = status.report(manifest, sys.stdout)
        return 0 if all(s.name == status.DONE for s in states.values()) else 1
    if args.command == "collect":
        from . import collect
        return collect.collect(manifest)
    if args.command == "plot":
        from . import plot
        output = args.output or manifest.path("results", args.column + ".png")
        return plot.plot(manifest, args.column, output, args.title)
    if args.command == "run-one":
        from . import one_run
        if args.run_id not in manifest.by_id:
            raise SystemExit("tessara-sweep: no run %d in %s" % (args.run_id, args.directory))
        return one_run.run_one(manifest, manifest.by_id[args.run_id], args.tessara, args.engine)
    return 2

# SPDX-License-Identifier: GPL-3.0-or-later
"""tessara-sweep's command line."""

import argparse
import os
import shutil
import sys
import traceback

from . import experiment, layout, program, status
from .errors import SweepError


def default_tessara():
    """tessara installed beside this tool, else the one on PATH."""
    here = os.path.dirname(os.path.realpath(sys.argv[0]))
    beside = os.path.join(here, "tessara")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    return shutil.which("tessara") or "tessara"


def _found(path):
    found = shutil.which(path) if os.sep not in path else path
    if not found or not os.path.isfile(found) or not os.access(found, os.X_OK):
        raise SweepError("no tessara program at '%s' (give one with --tessara)" % path)
    return os.path.abspath(found)


def _tessara(args):
    return _found(args.tessara or default_tessara())


def _positive(text):
    if not text.isdigit() or not 0 < int(text) <= 1000000000:
        raise argparse.ArgumentTypeError("'%s' is not a whole number of at least 1" % text)
    return int(text)


def _checkpoint_option(s):
    s.add_argument("--checkpoint-every", type=_positive, metavar="YEARS",
                   help="each run writes its checkpoint every YEARS years, so that a run killed or lost goes on "
                        "from there when run again (a run stopped by a signal writes one anyway)")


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
    s.add_argument("--max-runs", type=int, default=experiment.MAX_RUNS,
                   help="refuse an experiment of more runs than this (default %(default)d)")
    s.add_argument("--tessara", help="the tessara whose keys and columns the experiment is checked against "
                                     "(default: beside this tool, else on PATH)")

    s = sub.add_parser("run", help="run every run not done through GNU parallel")
    s.add_argument("directory")
    s.add_argument("--jobs", "-j", default="100%", help="runs at a time on each machine (parallel's --jobs)")
    s.add_argument("--sshloginfile", help="machines to run on, passed to parallel (shared file system)")
    _checkpoint_option(s)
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
    _checkpoint_option(s)
    s.add_argument("--checkpoint-warning", type=_positive, default=120, metavar="SECONDS",
                   help="how long before the time limit Slurm asks a run to stop at the end of its year, write "
                        "its checkpoint and requeue (sbatch --signal; Slurm may send it up to a minute early; "
                        "default %(default)d)")
    s.add_argument("--dry-run", action="store_true", help="write the script only")
    s.add_argument("--tessara", help="the tessara program, as the compute nodes see it")

    s = sub.add_parser("status", help="done / failed / incomplete / not started, per combination")
    s.add_argument("directory")

    s = sub.add_parser("collect", help="merge the finished runs into results/*.csv")
    s.add_argument("directory")
    s.add_argument("--tessara", help="the tessara to ask the runs' columns (default: beside this tool, else on PATH)")

    s = sub.add_parser("plot", help="mean curve of a column per combination, +- one standard deviation")
    s.add_argument("directory")
    s.add_argument("column", help="a curve column of results/summary.csv, e.g. emetteur1 (or its former name, "
                                  "locus2)")
    s.add_argument("-o", "--output", help="PNG or SVG file (default: results/COLUMN.png)")
    s.add_argument("--title")
    s.add_argument("--tessara", help="the tessara to ask the runs' columns (default: beside this tool, else on PATH)")

    return p


def _say(message):
    print("tessara-sweep: %s" % " ".join(str(message).split("\n")), file=sys.stderr)


def main(argv=None):
    """Every error ends as one line on stderr: the file (and line) at fault and
    what is wrong with it. Exit statuses: docs/experiments.md."""
    from . import prepare
    try:
        code = _command(_parser().parse_args(argv))
        sys.stdout.flush()  # here, where a closed pipe is caught
        return code
    except SweepError as e:
        _say(e)
        return 2
    except KeyboardInterrupt:
        _say("interrupted")
        return 130
    except prepare.Interrupted as e:
        _say("interrupted")
        return 128 + e.signum
    except BrokenPipeError:
        # The reader went away (status | head): the rest is not wanted.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 141
    except OSError as e:
        where = e.filename if e.filename is not None else "?"
        _say("%s: %s" % (where, e.strerror or e))
        return 2
    except Exception as e:  # a fault of the tool itself: still one line, with its place
        frame = traceback.extract_tb(e.__traceback__)[-1]
        _say("internal error %s: %s (%s:%d)" % (type(e).__name__, e, os.path.basename(frame.filename), frame.lineno))
        return 2


def _command(args):
    if args.command == "prepare":
        from . import prepare
        target = args.directory or os.path.splitext(os.path.basename(args.experiment_file))[0]
        prepare.prepare(args.experiment_file, target, program.Program(_tessara(args)), args.start_over,
                        args.max_runs)
        return 0
    manifest = layout.Manifest(args.directory)
    if args.command == "run":
        from . import engine_parallel
        return engine_parallel.run(manifest, args.jobs, _tessara(args), args.sshloginfile, args.checkpoint_every)
    if args.command == "slurm":
        from . import engine_parallel, engine_slurm
        # A dry run may be written on a machine without tessara, for the cluster's.
        if args.dry_run:
            tessara = args.tessara or default_tessara()
            helper = os.path.join(os.path.dirname(tessara), engine_parallel.HELPER)
        else:
            tessara = _tessara(args)
            helper = engine_parallel.helper_beside(tessara)
        return engine_slurm.submit(manifest, helper, tessara, args)
    if args.command == "status":
        return 0 if status.report(manifest, sys.stdout).all_done() else 1
    if args.command == "collect":
        from . import collect
        return collect.collect(manifest, program.Program(_tessara(args)))
    if args.command == "plot":
        from . import plot
        output = args.output or os.path.join(manifest.folder("results"), args.column + ".png")
        if not args.output and os.path.islink(output):
            raise SweepError("%s is a symbolic link: the experiment's picture is not written through it" % output)
        return plot.plot(manifest, args.column, output, program.Program(_tessara(args)), args.title)
    return 2

# SPDX-License-Identifier: GPL-3.0-or-later
"""collect: the finished runs merged into tables, rows in run id order.

    results/runs.csv      one row per run that ended (done or failed)
    results/curves.csv    one row per run and recorded year (done runs)
    results/summary.csv   per combination, curve column and year: n, mean, sd
    results/timings.csv   where, how long and how much memory each run took (a run
                          done in several parts: their total time, their
                          largest memory, and how many parts)
    results/collect.json  tessara programs, version, experiment file hash, date, engines

The first three depend only on what the runs computed, so the same
experiment gives the same bytes after any engine or any resume; what differs
from one execution to the next (times, hosts, the run log's end time) is in
timings.csv and collect.json.

The curve columns carry the program's names: the columns of a combination's
curve files are asked of the program (`tessara --colonnes`) once, on its first
done run's parameter file.

The tables stream: a first pass over the runs learns the columns (the run log
fields, the curve columns), a second writes every row as its run is read. The
summary of a combination comes from running sums (n, sum, sum of squares, per
column and year) merged year by year from its runs' curve files, read side by
side a few at a time; more runs than that are summed into a spill file of
the same shape first. Memory holds neither the runs nor the years (only a
number per combination: which of the few column layouts it has).
"""

import csv
import datetime
import hashlib
import array
import heapq
import json
import math
import os
import sys
from fractions import Fraction

from . import layout, program, status
from .errors import SweepError

# The run log's end time differs between two executions of the same run.
LOG_TIME_FIELD = "time"
# Curve files read side by side for a combination's summary.
FAN_IN = 64
TABLES = ("runs.csv", "curves.csv", "summary.csv", "timings.csv")


def _first_line(path):
    with layout.open_text(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                return line
    return None


def _last_line(path):
    last = None
    with layout.open_text(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                last = line
    return last


def run_log(directory):
    """{header name: value} of the run's log line: the last one, where a run
    stopped and resumed wrote one for each part."""
    names = (_first_line(os.path.join(directory, "tessara.sgn")) or "").split("\t")
    values = (_last_line(os.path.join(directory, "tessara.mem")) or "").split("\t")
    return dict(zip(names, values))


def _repeats(field, varied):
    """A run log field that repeats a varied key: the key itself, or pN for parametreN."""
    if field in varied:
        return True
    return field[:1] == "p" and field[1:].isdigit() and "parametre" + field[1:] in varied


def curve_names(directory, columns):
    """Names of the curve file's columns, or None for an empty curve file.

    The first line's width gives their count; the program's columns of the
    run's parameters (program.Column) say which statistics they are. Should
    the two disagree, the columns are named c1, c2, ... after the year.
    """
    first = _first_line(os.path.join(directory, layout.RUN_TSD))
    if first is None:
        return None
    width = len(first.split("\t"))
    if len(columns) == width:
        return [c.name for c in columns]
    return ["year"] + ["c%d" % i for i in range(1, width)]


def merge_order(order, names):
    """Adds to the list `order` the names it lacks, each after the name before
    it in `names`: the columns of every layout in the order their runs record
    them."""
    for i, name in enumerate(names):
        if name in order:
            continue
        order.insert(order.index(names[i - 1]) + 1 if i and names[i - 1] in order else len(order), name)


class _Layouts:
    """The curve columns of each combination, asked of the program once per
    combination (on the parameter file of its first done run): the few
    distinct layouts, and for each combination the number of its own."""

    NONE = 0xFFFFFFFF

    def __init__(self, manifest, tessara):
        self.manifest = manifest
        self.tessara = tessara
        self.layouts = []
        self.number = {}
        self.of_combination = array.array("I")

    def columns(self, run):
        """The program.Columns of a done run's combination."""
        index = run.combination - 1
        while len(self.of_combination) <= index:
            self.of_combination.append(self.NONE)
        if self.of_combination[index] == self.NONE:
            path = self.manifest.run_path(run, layout.RUN_TSO)
            try:
                columns = tuple(self.tessara.columns(path))
            except program.Refused as e:
                raise SweepError("%s (run %d is done: was it run by another tessara? give it with --tessara)"
                                 % (e, run.run_id))
            if columns not in self.number:
                self.number[columns] = len(self.layouts)
                self.layouts.append(columns)
            self.of_combination[index] = self.number[columns]
        return self.layouts[self.of_combination[index]]


def _curve_lines(path):
    """(line number, cells) of each non-empty line of a curve file."""
    with layout.open_text(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line:
                yield number, line.split("\t")


def _integer(text, path, number):
    try:
        return int(text)
    except ValueError:
        raise SweepError("%s:%d: '%s' is not an integer" % (path, number, text))


def _number(x):
    """Shortest text of a mean or deviation: exact integers without decimals."""
    if x == int(x):
        return str(int(x))
    return "%.6g" % float(x)


def _sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class _Columns:
    """What the first pass learns: the run log fields and curve columns of all
    the runs, counts, engines, tessara programs."""

    def __init__(self, manifest, tessara):
        self.fields = []
        seen_fields = set()
        self.layouts = _Layouts(manifest, tessara)
        order = []
        wanted = None
        if os.path.isfile(manifest.path("curves")):
            wanted = layout.read_file(manifest.path("curves")).decode("latin-1").split() or None
        kept = set()
        self.kept = bytearray()   # per run: its state's place in status.ORDER
        self.done = self.failed = 0
        self.engines = set()
        self.binaries = {}
        for run, state in status.states(manifest):
            self.kept.append(status.ORDER.index(state.name))
            if state.name not in status.ENDED:
                continue
            directory = manifest.run_path(run)
            result = state.result
            self.engines.add(result.get("engine", "?"))
            binary = result.get("tessara")
            if isinstance(binary, str) and binary not in self.binaries:
                self.binaries[binary] = _sha256(binary) if os.path.isfile(binary) else "missing"
            if state.name == status.FAILED:
                self.failed += 1
                continue
            self.done += 1
            for name in run_log(directory):
                if name not in seen_fields:
                    seen_fields.add(name)
                    if name != LOG_TIME_FIELD and not _repeats(name, manifest.varied):
                        self.fields.append(name)
            columns = self.layouts.columns(run)
            names = curve_names(directory, columns)
            if names is None:
                continue
            merge_order(order, names[1:])
            if wanted:
                # The curves line names a column by its name or its former name.
                if names == [c.name for c in columns]:
                    kept.update(program.wanted(columns, wanted))
                else:
                    kept.update(n for n in names if n in wanted)
        self.columns = [c for c in order if not wanted or c in kept]


class _Summary:
    """The summary rows of one combination at a time, from its runs' curve files."""

    def __init__(self, manifest, columns, out, results):
        self.manifest = manifest
        self.columns = columns
        self.out = out
        self.results = results
        self.spills = 0
        self.sources = []
        self.run = None

    def start(self, run):
        self.sources = []
        self.run = run

    def add(self, path, names):
        """A done run's curve file, its columns named."""
        if len(self.sources) == FAN_IN:
            self.sources = [("sums", self._spill(self._merge()))]
        self.sources.append(("curve", path, [names.index(c) if c in names else -1 for c in self.columns]))

    def finish(self):
        """Writes the rows of the combination: column by column, years in order."""
        if not self.sources:
            return
        path = self._spill(self._merge())
        run = self.run
        head = [run.combination] + [run.values[k] for k in self.manifest.varied]
        for j, column in enumerate(self.columns):
            for year, sums in self._read_spill(path):
                if sums[j] is not None:
                    n, s1, s2 = sums[j]
                    mean = Fraction(s1, n)
                    sd = "" if n < 2 else _number(math.sqrt(Fraction(n * s2 - s1 * s1, n * (n - 1))))
                    self.out.writerow(head + [column, year, n, _number(mean), sd])
        os.remove(path)
        self.sources = []

    def _lines(self, source):
        """(year, kind, values) of a source, in year order."""
        if source[0] == "sums":
            for year, sums in self._read_spill(source[1]):
                yield year, 0, sums
            os.remove(source[1])
            return
        _, path, places = source
        last = None
        for number, cells in _curve_lines(path):
            year = _integer(cells[0], path, number)
            if last is not None and year < last:
                raise SweepError("%s:%d: year %d after year %d: the curve file is not in year order"
                                 % (path, number, year, last))
            last = year
            yield year, 1, [_integer(cells[p], path, number) if 0 <= p < len(cells) else None for p in places]

    def _merge(self):
        """(year, [(n, sum, sum of squares) or None per column]) over the sources, year by year."""
        width = len(self.columns)
        year, sums = None, None
        for y, kind, values in heapq.merge(*[self._lines(s) for s in self.sources], key=lambda line: line[0]):
            if y != year:
                if sums is not None:
                    yield year, sums
                year, sums = y, [None] * width
            for j, v in enumerate(values):
                if v is None:
                    continue
                n, s1, s2 = (1, v, v * v) if kind else v
                if sums[j] is not None:
                    n, s1, s2 = n + sums[j][0], s1 + sums[j][1], s2 + sums[j][2]
                sums[j] = (n, s1, s2)
        if sums is not None:
            yield year, sums

    def _spill(self, lines):
        self.spills += 1
        path = os.path.join(self.results, ".summary-%d.part" % self.spills)
        with layout.create_text(path) as f:
            for year, sums in lines:
                f.write("%d\t%s\n" % (year, "\t".join("" if s is None else "%d,%d,%d" % s for s in sums)))
        return path

    @staticmethod
    def _read_spill(path):
        with layout.open_text(path) as f:
            for line in f:
                cells = line.rstrip("\n").split("\t")
                yield int(cells[0]), [tuple(map(int, c.split(","))) if c else None for c in cells[1:]]


def collect(manifest, tessara, out=sys.stdout):
    """tessara: the program.Program asked for the columns of the runs."""
    learnt = _Columns(manifest, tessara)
    results = manifest.folder("results")
    parts = {name: os.path.join(results, name + ".part") for name in TABLES}
    files = {name: layout.create_text(path) for name, path in parts.items()}
    try:
        writers = {name: csv.writer(f, lineterminator="\n") for name, f in files.items()}
        _write_tables(manifest, learnt, writers, results)
        for f in files.values():
            f.close()
        for name, path in parts.items():
            os.replace(path, os.path.join(results, name))
    finally:
        for f in files.values():
            f.close()
        for name in os.listdir(results):
            if name.endswith(".part"):
                os.remove(os.path.join(results, name))

    # The version is what the program asked for the columns says of itself
    # (tessara --version); its digest tells whether it is one that ran the runs.
    asked = {"path": tessara.path, "sha256": _sha256(tessara.path) if os.path.isfile(tessara.path) else "missing"}
    side = {
        "collected": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "experiment_sha256": hashlib.sha256(layout.read_file(manifest.path("experiment.txt"))).hexdigest(),
        "engines": sorted(learnt.engines),
        "tessara_version": tessara.version(),
        "tessara_asked": asked,
        "tessara": [{"path": p, "sha256": h} for p, h in sorted(learnt.binaries.items())],
        "runs": len(learnt.kept), "done": learnt.done, "failed": learnt.failed,
        "not_collected": len(learnt.kept) - learnt.done - learnt.failed,
    }
    with layout.create_text(os.path.join(results, "collect.json.part")) as f:
        json.dump(side, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(os.path.join(results, "collect.json.part"), os.path.join(results, "collect.json"))

    missing = side["not_collected"]
    print("collected %d done and %d failed runs into %s%s" % (learnt.done, learnt.failed, results,
          "; %d runs not ended yet are left out" % missing if missing else ""), file=out)
    return 0


def _write_tables(manifest, learnt, writers, results):
    varied = manifest.varied
    writers["runs.csv"].writerow(layout.FIXED_COLUMNS + varied + ["status", "exit_status"] + learnt.fields)
    writers["curves.csv"].writerow(["run_id", "combination", "replicate", "year"] + learnt.columns)
    writers["summary.csv"].writerow(["combination"] + varied + ["column", "year", "n", "mean", "sd"])
    writers["timings.csv"].writerow(["run_id", "engine", "host", "wall_seconds", "max_rss_kb", "end_time", "parts"])
    summary = _Summary(manifest, learnt.columns, writers["summary.csv"], results)
    combination = None
    for index, (run, state) in enumerate(status.states(manifest)):
        if index >= len(learnt.kept) or status.ORDER[learnt.kept[index]] != state.name:
            raise SweepError("%s changed while it was collected (it is %s): collect again when the runs are over"
                             % (manifest.run_path(run), state.name))
        if run.combination != combination:
            summary.finish()
            summary.start(run)
            combination = run.combination
        if state.name not in status.ENDED:
            continue
        directory = manifest.run_path(run)
        log = run_log(directory) if state.name == status.DONE else {}
        result = state.result
        writers["runs.csv"].writerow(layout.manifest_row(run, varied)[:-1] + [state.name, result.get("exit_status", "")]
                                     + [log.get(f, "") for f in learnt.fields])
        writers["timings.csv"].writerow([run.run_id, result.get("engine", ""), result.get("host", ""),
                                         result.get("wall_seconds", ""), result.get("max_rss_kb", ""),
                                         log.get(LOG_TIME_FIELD, ""), result.get("parts", 1)])
        if state.name != status.DONE:
            continue
        names = curve_names(directory, learnt.layouts.columns(run))
        if names is None:
            continue
        path = os.path.join(directory, layout.RUN_TSD)
        places = [names.index(c) if c in names else -1 for c in learnt.columns]
        head = [run.run_id, run.combination, run.replicate]
        for number, cells in _curve_lines(path):
            writers["curves.csv"].writerow(head + [_integer(cells[0], path, number)]
                                           + [cells[p] if 0 <= p < len(cells) else "" for p in places])
        summary.add(path, names)
    summary.finish()

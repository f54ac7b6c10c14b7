# SPDX-License-Identifier: GPL-3.0-or-later
"""A scenario of one's own in Python (tessara.Scenario): the exchange
scenario written again in Python (examples/scenarios/echange.py) gives the
program's reference files byte for byte; a scenario's hooks see the run's
views and draws, and what goes wrong in them fails the run with the
traceback, never the interpreter."""

import os
import runpy
import threading
import types

import numpy
import pytest

import tessara
from conftest import REFERENCES, ROOT, read_bytes, reference_tso


def example():
    """examples/scenarios/echange.py, run as the module echange_exemple."""
    path = os.path.join(ROOT, "examples", "scenarios", "echange.py")
    return types.SimpleNamespace(**runpy.run_path(path, run_name="echange_exemple"))


def log_fields(path):
    """The run log's fields but the time (1st) and the scenario (18th)."""
    fields = read_bytes(path).rstrip(b"\n").split(b"\t")
    return fields[1:17] + fields[18:], fields[17]


@pytest.mark.parametrize("case", ["scenario3", "scenario3_un_groupe"])
def test_the_exchange_written_in_python_gives_the_reference_files_byte_for_byte(case, tmp_path):
    (tmp_path / "tessara.mem").write_text("")
    sim = tessara.Simulation(reference_tso(case), directory=tmp_path, scenario=example().Exchange())
    assert sim.parameters["scenario"] == 103
    assert sim.run() is tessara.State.YEAR_LIMIT
    sim.close()
    expected = os.path.join(REFERENCES, case)
    for name in sorted(os.listdir(expected)):
        if name.endswith(".tso"):
            continue
        got = read_bytes(tmp_path / name)
        want = read_bytes(os.path.join(expected, name))
        if name == "tessara.mem":
            assert log_fields(tmp_path / name)[0] == log_fields(os.path.join(expected, name))[0]
            assert log_fields(tmp_path / name)[1] == b"103"
        else:
            assert got == want, name


class Probe(tessara.Scenario):
    """Records what the hooks see; the bonus draws from the run."""

    number = 150

    def __init__(self):
        self.seen = []
        self.kept = None

    def individual_bonus(self, ind, run):
        self.seen.append((run.year, ind.gene("favorable"), ind.gene_max("favorable"), ind.gene(2), ind.vitality,
                          ind.age, ind.male, ind.group, run.parameter("nb_periodes_de_vie"), run.free(1),
                          run.free_given(7), run.locus("favorable"), run.gene_name(2), run.deaths))
        self.kept = ind
        return numpy.int64(run.draw(3))  # what stands for an int is one

    def group_bonus(self, group, run):
        assert len(group) == group.size and group.size > 0
        assert sum(1 for _ in group) == group.size
        assert group.gene_sum("favorable") == sum(m.gene("favorable") for m in group)
        return 0


def test_hooks_see_the_run_and_draw_from_its_generator(tmp_path):
    runs = []
    for k in range(2):
        probe = Probe()
        sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path / str(k), scenario=probe,
                                 nb_periodes_de_vie=5)
        sim.run()
        runs.append((probe.seen, sim.curves().values.tolist()))
    # The same seed replays the same draws and years.
    assert runs[0] == runs[1]
    seen = runs[0][0]
    assert {s[0] for s in seen} == set(range(1, 6))  # year 0 is the founders' record
    locus = 2  # "favorable" is locus2 of the reference file
    for year, gene, gene_max, by_locus, vitality, age, male, group, years, free1, given7, where, name, deaths in seen:
        assert 0 <= gene <= gene_max and gene == by_locus and where == locus and name == "favorable"
        assert years == 5 and free1 == 15 and given7 is False and group >= 1 and age >= 1
    # The deaths so far: never fewer, some by the last year.
    deaths = [s[-1] for s in seen]
    assert deaths == sorted(deaths) and deaths[-1] > 0
    # A view kept past its hook raises instead of reading a freed individual.
    with pytest.raises(RuntimeError, match="valid only during the hook call"):
        probe.kept.vitality
    # Other draws than the built-in scenario's: other curves.
    builtin = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path / "b", nb_periodes_de_vie=5)
    builtin.run()
    assert builtin.curves().values.tolist() != runs[0][1]


class Failing(tessara.Scenario):
    number = 151

    def __init__(self, result):
        self.result = result

    def individual_bonus(self, ind, run):
        if run.year == 2:
            return self.result()
        return 0


def boom():
    raise ValueError("boom at year 2")


holder = {}


@pytest.mark.parametrize("result, message", [
    (boom, "ValueError: boom at year 2"),
    (lambda: "12", "TypeError: the hook must return an int, not str"),
    (lambda: 1.0, "TypeError: the hook must return an int, not float"),
    (lambda: 2 ** 40, "OverflowError: the hook's result does not fit in 32 bits"),
    # A hook that steps its own run would wait for itself forever.
    (lambda: holder["sim"].step(), "RuntimeError: a scenario's hook cannot use the Simulation that calls it"),
    (lambda: 1 / 0, "ZeroDivisionError: division by zero"),
])
def test_an_exception_in_a_hook_fails_the_run_with_its_traceback(result, message, tmp_path):
    sim = holder["sim"] = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=Failing(result))
    with pytest.raises(tessara.Error) as raised:
        sim.run()
    assert message in raised.value.message
    assert "individual_bonus" in raised.value.message or "bonus_individuel" in raised.value.message
    if result is boom:
        assert "Traceback" in raised.value.detail and "in boom" in raised.value.detail
    assert sim.state is tessara.State.FAILED
    # The years before the failure are kept, as the program keeps them.
    assert len(read_bytes(tmp_path / "scenario6.tsd").splitlines()) == 2
    # The interpreter goes on.
    assert tessara.Simulation(reference_tso("bits"), directory=tmp_path / "after").run() is tessara.State.YEAR_LIMIT


class ViewFailing(tessara.Scenario):
    """At year 2 asks a view for what the run cannot give; records what the
    hook received, and lets it out or keeps it."""

    number = 152

    def __init__(self, ask, swallow):
        self.ask, self.swallow, self.received = ask, swallow, None

    def individual_bonus(self, ind, run):
        if run.year != 2:
            return 0
        try:
            return self.ask(ind, run)
        except Exception as e:
            self.received = e
            if not self.swallow:
                raise
        return 0


@pytest.mark.parametrize("swallow", [False, True], ids=["let_out", "kept"])
@pytest.mark.parametrize("ask, message, detail", [
    (lambda ind, run: ind.gene("absent"), "scenario utilisateur : gene absent : absent",
     "le scenario lit le gene \"absent\", qu'aucune cle locus1..locus7 ne declare"),
    (lambda ind, run: run.free(12), "3957105884", ""),
    (lambda ind, run: run.draw(-1), "scenario utilisateur : tirage -1", "un tirage se fait dans [0, n), n positif"),
    (lambda ind, run: ind.gene(9), "scenario utilisateur : locus 9", "un locus va de 1 a 7"),
    (lambda ind, run: ind.gene_max(0), "scenario utilisateur : locus 0", "un locus va de 1 a 7"),
], ids=["gene_not_declared", "free_parameter_missing", "negative_draw", "locus_9", "locus_0"])
def test_an_error_of_a_view_reaches_the_hook_and_the_caller_as_the_runs_own(ask, message, detail, swallow,
                                                                           tmp_path):
    scenario = ViewFailing(ask, swallow)
    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=scenario)
    with pytest.raises(tessara.Error) as raised:
        sim.run()
    # The hook saw the core's error, not an unknown C++ exception...
    assert type(scenario.received) is tessara.Error
    assert (scenario.received.message, scenario.received.detail) == (message, detail)
    # ... and the run failed with it, kept or not: the same message and
    # detail, logged once as the program logs it, the years before kept.
    assert (raised.value.message, raised.value.detail) == (message, detail)
    assert message in str(raised.value)
    assert sim.state is tessara.State.FAILED
    assert read_bytes(tmp_path / "tessara.err") == (message + "\n" + detail + "\n").encode()
    assert len(read_bytes(tmp_path / "scenario6.tsd").splitlines()) == 2


def test_a_scenario_is_refused_plainly_when_it_cannot_serve(tmp_path):
    class OfferAlone(tessara.Scenario):
        def offer(self, ind, run):
            return 1

    class Low(tessara.Scenario):
        number = 7

    with pytest.raises(TypeError, match="offer without resolve"):
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=OfferAlone())
    with pytest.raises(ValueError, match="from 100 to 999"):
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=Low())
    with pytest.raises(TypeError, match="tessara.Scenario"):
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=object())
    # A number from 100 up without a scenario object: no module registers it,
    # and Python gives the object (no command line, no module here).
    with pytest.raises(ValueError, match="aucun module ne l'enregistre") as raised:
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=160)
    assert "tessara.Simulation(..., scenario=UnScenario())" in str(raised.value)
    assert "--scenario-module" not in str(raised.value)
    assert not (tmp_path / "scenario6.tsd").exists()
    # None is the parameters' own scenario, as when not given (a function
    # handing on its optional scenario).
    own = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path / "own", scenario=None)
    own.step(1)
    assert own.runlog()["scenario"] == 6
    own.close()


def test_python_scenarios_in_threads_each_give_the_reference(tmp_path):
    Exchange = example().Exchange
    results = {}

    def one(k):
        sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path / str(k), scenario=Exchange())
        sim.run()
        sim.close()
        results[k] = read_bytes(tmp_path / str(k) / "scenario3.tsd")

    threads = [threading.Thread(target=one, args=(k,)) for k in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    want = read_bytes(os.path.join(REFERENCES, "scenario3", "scenario3.tsd"))
    assert [results[k] for k in range(3)] == [want] * 3


def test_a_saved_run_goes_on_only_with_its_scenario(tmp_path):
    Exchange = example().Exchange
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path, scenario=Exchange())
    sim.step(15)
    sim.save(tmp_path / "history.chk")
    sim.close()

    with pytest.raises(tessara.Error) as raised:
        tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "without")
    assert raised.value.message == "point de reprise d'un scenario d'utilisateur absent"
    assert "python:echange_exemple.Exchange version 1.0, qui n'est pas charge" in raised.value.detail
    # What to do: give it its object, as Python does (no module can).
    assert raised.value.detail.endswith('tessara.Simulation.load("%s", scenario=Exchange())' % (tmp_path / "history.chk"))

    class Other(Exchange):
        version = "2.0"

    with pytest.raises(tessara.Error, match="pas celui du module"):
        tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "other", scenario=Other())

    branch = tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "branch", scenario=Exchange())
    assert branch.run() is tessara.State.YEAR_LIMIT
    branch.close()
    want = read_bytes(os.path.join(REFERENCES, "scenario3", "scenario3.tsd"))
    assert read_bytes(branch.curve_file) == want


class GreenBeard(tessara.Scenario):
    """Scenario 5 written again: one whose "pref_barbe_verte" gene is active
    takes as a mate only one whose "barbe_verte" gene is active."""

    number = 105

    def accepts(self, ind, other, run):
        return not ind.active("pref_barbe_verte") or other.active("barbe_verte")


def test_the_green_beard_written_in_python_gives_the_reference_curves(tmp_path):
    sim = tessara.Simulation(reference_tso("scenario5"), directory=tmp_path, scenario=GreenBeard())
    sim.run()
    sim.close()
    assert read_bytes(tmp_path / "scenario5.tsd") == read_bytes(os.path.join(REFERENCES, "scenario5", "scenario5.tsd"))


class Order(tessara.Scenario):
    """Records the hooks in the order they are called, and changes what a
    hook may change where a later hook can see it."""

    number = 120

    def __init__(self):
        self.trace = []

    def group_bonus(self, group, run):
        self.trace.append(("group_bonus", run.year, group.number))
        return 0

    def individual_bonus(self, ind, run):
        self.trace.append(("individual_bonus", run.year, ind.group))
        return 0

    def year_start(self, member, run):
        self.trace.append(("year_start", run.year, member.group))
        member.set_score(1000 + member.age)

    def year_end(self, group, run):
        self.trace.append(("year_end", run.year, group.number))
        # Each member's score is the one year_start set.
        assert all(m.score == 1000 + m.age for m in group)
        group[0].add_score(5)
        assert group[0].score == 1005 + group[0].age

    def extra_children(self, ind, mean_score, run):
        self.trace.append(("extra_children", run.year, ind.group))
        return 0

    def accepts(self, ind, other, run):
        self.trace.append(("accepts", run.year, ind.group))
        assert ind.male != other.male
        return True


def test_the_hooks_come_in_the_order_of_the_year(tmp_path):
    probe = Order()
    sim = tessara.Simulation(reference_tso("scenario5"), directory=tmp_path, scenario=probe, nb_periodes_de_vie=3)
    sim.run()
    # Within a group's year: ageing (the group's bonus first), the year's
    # start and end around the exchanges, then reproduction.
    rank = {"group_bonus": 0, "individual_bonus": 1, "year_start": 2, "year_end": 3, "extra_children": 4, "accepts": 5}
    seen = {}
    for hook, year, group in probe.trace:
        seen.setdefault((year, group), []).append(rank[hook])
    assert {y for y, _ in seen} == {1, 2, 3}
    for (year, group), ranks in seen.items():
        assert ranks == sorted(ranks), (year, group)
        assert ranks.count(0) == 1 and ranks.count(3) == 1 and 4 in ranks and 5 in ranks, (year, group)
        # Those who died of ageing are gone before the year's start.
        assert ranks.count(1) >= ranks.count(2) == ranks.count(4)

# SPDX-License-Identifier: GPL-3.0-or-later
"""A compiled scenario (tessara.CompiledScenario, its hooks compiled by
numba): the example rules written that way give the program's reference
files byte for byte; a fatal error met inside a compiled hook fails the run
once, with the views' own message, after the hook has returned; what numba
cannot compile is refused before the run; checkpoints, threads and
``import tessara`` without numba."""

import os
import runpy
import subprocess
import sys
import textwrap
import types

import pytest

import tessara
from conftest import REFERENCES, ROOT, in_threads, read_bytes, reference_tso

try:
    from tessara import fast
except ImportError:
    fast = None

needs_numba = pytest.mark.skipif(fast is None, reason="numba is not installed (Debian: python3-numba)")


def example(name):
    """examples/scenarios/NAME.py, run as the module NAME_exemple."""
    path = os.path.join(ROOT, "examples", "scenarios", name + ".py")
    return types.SimpleNamespace(**runpy.run_path(path, run_name=name + "_exemple"))


def log_fields(path):
    """The run log's fields but the time (1st) and the scenario (18th)."""
    fields = read_bytes(path).rstrip(b"\n").split(b"\t")
    return fields[1:17] + fields[18:], fields[17]


@needs_numba
@pytest.mark.parametrize("case, name, cls, number", [
    ("scenario3", "echange_compile", "Exchange", 103),
    ("scenario3_un_groupe", "echange_compile", "Exchange", 103),
    ("scenario6", "favorable_compile", "Favorable", 106),
])
def test_the_examples_compiled_give_the_reference_files_byte_for_byte(case, name, cls, number, tmp_path):
    (tmp_path / "tessara.mem").write_text("")
    sim = tessara.Simulation(reference_tso(case), directory=tmp_path, scenario=getattr(example(name), cls)())
    assert sim.parameters["scenario"] == number
    assert sim.run() is tessara.State.YEAR_LIMIT
    sim.close()
    expected = os.path.join(REFERENCES, case)
    compared = 0
    for file in sorted(os.listdir(expected)):
        if file.endswith(".tso"):
            continue
        if file == "tessara.mem":
            assert log_fields(tmp_path / file)[0] == log_fields(os.path.join(expected, file))[0]
            assert log_fields(tmp_path / file)[1] == str(number).encode()
        else:
            assert read_bytes(tmp_path / file) == read_bytes(os.path.join(expected, file)), file
            compared += 1
    assert compared >= 1


@needs_numba
@pytest.mark.parametrize("form", ["staticmethod", "plain_function", "njit"])
def test_a_hook_may_be_written_as_a_plain_function_a_static_method_or_already_jitted(form, tmp_path):
    import numba
    rules = example("favorable_compile").Favorable
    wrap = {"staticmethod": staticmethod, "plain_function": lambda f: f,
            "njit": lambda f: staticmethod(numba.njit(f))}[form]
    cls = type("Form", (tessara.CompiledScenario,), {
        "number": 106, "genes": ("favorable",), "individual_bonus": wrap(rules.individual_bonus),
        "group_bonus": wrap(rules.group_bonus)})
    sim = tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=cls())
    assert sim.run() is tessara.State.YEAR_LIMIT
    sim.close()
    assert read_bytes(sim.curve_file) == read_bytes(os.path.join(REFERENCES, "scenario6", "scenario6.tsd"))


def scenario(number=152, genes=("favorable",), messages=(), columns=(), **hooks):
    """A compiled scenario class of these hooks (plain functions)."""
    attributes = {"number": number, "genes": genes, "messages": messages, "columns": columns}
    attributes.update({name: staticmethod(f) for name, f in hooks.items()})
    return type("Case%d" % len(hooks), (tessara.CompiledScenario,), attributes)


# Hooks failing at year 2, each by another way of asking what the run
# cannot give.
def bonus_bad_locus(ind, run):
    return fast.gene(ind, run, 9) if fast.year(run) == 2 else 0


def bonus_negative_draw(ind, run):
    return fast.draw(run, -1) if fast.year(run) == 2 else 0


def bonus_fails(ind, run):
    if fast.year(run) == 2:
        fast.fail(run, 1)
    return 0


def bonus_fails_unnamed(ind, run):
    if fast.year(run) == 2:
        fast.fail(run, 5)
    return 0


def bonus_first_error_wins(ind, run):
    # The draw's error is kept; the asks after it do nothing.
    if fast.year(run) == 2:
        v = fast.draw(run, -1)
        fast.fail(run, 0)
        return v + fast.gene(ind, run, 0)
    return 0


def bonus_raises(ind, run):
    if fast.year(run) == 2:
        raise ValueError("boom")
    return 0


def bonus_divides_by_zero(ind, run):
    return 1 // (fast.year(run) - 2)


def bonus_changes(ind, run):
    if fast.year(run) == 2:
        fast.add_vitality(ind, run, 5)
    return 0


def bonus_too_large(ind, run):
    return 2 ** 40 if fast.year(run) == 2 else 0


def bonus_unknown_gene_number(ind, run):
    return fast.locus(run, 3) if fast.year(run) == 2 else 0


def bonus_reads_locus(ind, run):
    return fast.gene(ind, run, fast.locus(run, 0)) * 0


def bonus_missing_free_parameter(ind, run):
    return fast.free(run, 12) if fast.year(run) == 2 else 0


def bonus_sets_a_value(ind, run):
    if fast.year(run) == 2:
        fast.set_value(run, 0, 1)
    return 0


def bonus_reads_a_population(ind, run):
    return fast.group_count(ind, run) if fast.year(run) == 2 else 0


def record_column_out_of_range(population, run):
    if fast.year(run) == 2:
        fast.set_value(run, 1, 7)


def record_draws(population, run):
    if fast.year(run) == 2:
        fast.set_value(run, 0, fast.draw(run, 5))


def offer_ten(ind, run):
    return 10


def answer_negative_draw(ind, amount, run):
    return fast.draw(run, -1) if fast.year(run) == 2 else 0


def resolve_asks_answer(exchange, run):
    c = fast.exchange_answer(exchange, run, fast.amount(exchange, run))
    fast.add_vitality(fast.giver(exchange, run), run, c)


LOCUS = ("scenario utilisateur : locus 9", "un locus va de 1 a 7")
DRAW = ("scenario utilisateur : tirage -1", "un tirage se fait dans [0, n), n positif")
RAISED = "an exception was raised in the compiled hook"


@needs_numba
@pytest.mark.parametrize("case, hooks, extra, message, detail, years", [
    ("scenario6", {"individual_bonus": bonus_bad_locus}, {}, *LOCUS, 1),
    ("scenario6", {"individual_bonus": bonus_negative_draw}, {}, *DRAW, 1),
    ("scenario6", {"individual_bonus": bonus_fails}, {"messages": ("a", "trop riche")},
     "scenario 152 : trop riche", "erreur signalee par le scenario", 1),
    ("scenario6", {"individual_bonus": bonus_fails_unnamed}, {}, "scenario 152 : erreur 5",
     "erreur signalee par le scenario", 1),
    ("scenario6", {"individual_bonus": bonus_first_error_wins}, {"messages": ("second",)}, *DRAW, 1),
    ("scenario6", {"individual_bonus": bonus_raises}, {}, RAISED, None, 1),
    ("scenario6", {"individual_bonus": bonus_divides_by_zero}, {}, RAISED, None, 1),
    ("scenario6", {"individual_bonus": bonus_changes}, {},
     "scenario 152 : ce crochet ne change pas les individus", "erreur signalee par le scenario", 1),
    ("scenario6", {"individual_bonus": bonus_too_large}, {},
     "OverflowError: the hook's result does not fit in 32 bits (individual_bonus)", None, 1),
    ("scenario6", {"individual_bonus": bonus_unknown_gene_number}, {},
     "scenario 152 : gene 3 : le scenario nomme 1 genes, numerotes a partir de 0",
     "erreur signalee par le scenario", 1),
    ("scenario6", {"individual_bonus": bonus_missing_free_parameter}, {}, "3957105884", "", 1),
    # Resolved at the first call: the founders' year only.
    ("scenario6", {"individual_bonus": bonus_reads_locus}, {"genes": ("favorable", "absent")},
     "scenario utilisateur : gene absent : absent",
     "le scenario lit le gene \"absent\", qu'aucune cle locus1..locus7 ne declare", 0),
    # A record's functions outside a record, a record's own faults (the
    # record of year 1's line is made in year 2, before it is lived: that
    # line is not written).
    ("scenario6", {"individual_bonus": bonus_sets_a_value}, {}, "scenario 152 : set_value hors d'un releve",
     "erreur signalee par le scenario", 1),
    ("scenario6", {"individual_bonus": bonus_reads_a_population}, {},
     "scenario 152 : la population se lit dans un releve seulement", "erreur signalee par le scenario", 1),
    ("scenario6", {"record": record_column_out_of_range}, {"columns": ("seen",)},
     "scenario 152 : colonne 1 : le scenario en declare 1, numerotees a partir de 0",
     "erreur signalee par le scenario", 0),
    ("scenario6", {"record": record_draws}, {"columns": ("seen",)}, "scenario 152 : tirage pendant un releve",
     "un releve observe la population sans rien tirer : enregistrer ou non ne change pas l'execution", 0),
    # Met in the answer, a hook called from inside resolve: leaves both once.
    ("scenario3", {"offer": offer_ten, "answer": answer_negative_draw, "resolve": resolve_asks_answer}, {"genes": ()},
     *DRAW, 1),
], ids=["locus_9", "negative_draw", "fail", "fail_unnamed", "first_error_wins", "raises", "divides_by_zero",
        "change_in_a_reading_hook", "too_large", "unknown_gene_number", "free_parameter_missing", "gene_absent",
        "set_value_outside_a_record", "population_outside_a_record", "column_out_of_range", "draw_in_a_record",
        "nested_answer"])
def test_an_error_inside_a_compiled_hook_fails_the_run_once_with_its_message(
        case, hooks, extra, message, detail, years, tmp_path):
    cls = scenario(**hooks, **extra)
    sim = tessara.Simulation(reference_tso(case), directory=tmp_path, scenario=cls())
    with pytest.raises(tessara.Error) as raised:
        sim.run()
    if detail is None:
        # The hook's own failure, named with the scenario and the hook.
        assert message in raised.value.message
        assert raised.value.message.startswith("scenario 152 (python:") and "bonus_individuel" in raised.value.message
    else:
        assert (raised.value.message, raised.value.detail) == (message, detail)
    assert sim.state is tessara.State.FAILED
    # Logged once, as the program logs it; the years before kept.
    assert read_bytes(tmp_path / "tessara.err") == (raised.value.message + "\n" + raised.value.detail + "\n").encode()
    assert len(read_bytes(tmp_path / (case + ".tsd")).splitlines()) == 1 + years
    # The interpreter goes on.
    again = tessara.Simulation(reference_tso("bits"), directory=tmp_path / "after")
    assert again.run() is tessara.State.YEAR_LIMIT


def returns_float(ind, run):
    return 0.5


def returns_nothing(ind, other, run):
    pass


def uses_python(ind, run):
    return tessara.percent(fast.free(run, 1), 3)


@needs_numba
@pytest.mark.parametrize("attributes, error", [
    ({"individual_bonus": staticmethod(returns_float)}, "individual_bonus must return an int, not float64"),
    ({"accepts": staticmethod(returns_nothing)}, "accepts must return a bool, not none"),
    ({"individual_bonus": staticmethod(uses_python)}, "individual_bonus cannot be compiled by numba"),
    ({"genes": "favorable"}, "genes: a tuple of strings"),
    ({"offer": staticmethod(lambda ind, run: 1)}, "defines offer without resolve"),
], ids=["float", "none", "python_object", "genes_string", "offer_alone"])
def test_what_cannot_be_compiled_is_refused_before_the_run(attributes, error, tmp_path):
    cls = type("Refused", (tessara.CompiledScenario,), dict(number=152, **attributes))
    with pytest.raises(TypeError, match=error):
        tessara.Simulation(reference_tso("scenario6"), directory=tmp_path, scenario=cls())
    assert not (tmp_path / "scenario6.tsd").exists()


def record_measures(population, run):
    # What test_measures' plain Python record measures, compiled.
    recount = coalition = 0
    for g in range(fast.group_count(population, run)):
        group = fast.population_group(population, run, g)
        recount += fast.size(group, run)
        for k in range(fast.size(group, run)):
            if fast.coalition(fast.member(group, run, k), run) != 0:
                coalition += 1
    fast.set_value(run, 0, fast.population_size(population, run))
    fast.set_value(run, 1, recount)
    fast.set_value(run, 2, fast.group_count(population, run))
    fast.set_value(run, 3, coalition)


@needs_numba
def test_a_compiled_record_measures_what_the_python_one_does(tmp_path):
    from test_measures import measured
    from test_scenarios import example as plain_example
    plain = measured(plain_example().Exchange)()
    compiled = type("Measured", (example("echange_compile").Exchange,), {
        "columns": plain.columns, "record": staticmethod(record_measures)})()
    tso = reference_tso("scenario3")
    assert tessara.columns(tso, scenario=compiled) == tessara.columns(tso, scenario=plain)
    curves = {}
    for name, rules in (("plain", plain), ("compiled", compiled)):
        sim = tessara.Simulation(tso, directory=tmp_path / name, scenario=rules)
        assert sim.run() is tessara.State.YEAR_LIMIT
        curves[name] = sim.curves()
        sim.close()
    assert curves["compiled"].columns == curves["plain"].columns
    assert curves["compiled"].values.tolist() == curves["plain"].values.tolist()
    # The measures are not all zeros: the comparison means something.
    assert (curves["compiled"]["recount"] > 0).all() and curves["compiled"]["in_coalition"].max() > 0


@needs_numba
@pytest.mark.parametrize("a, b, c", [
    (7, 3, 2), (-7, 3, 2), (7, -3, 2), (7, 3, -2), (-7, -3, -2), (5, 5, 0), (0, 9, 4),
    (2 ** 31 - 1, 2 ** 31 - 1, 1), (-2 ** 31, 2 ** 31 - 1, 1), (2 ** 31 - 1, 2 ** 31 - 1, 2 ** 31 - 1),
    (150, 7, 15), (-150, 7, 15),
])
def test_the_compiled_proportions_are_the_built_in_ones(a, b, c):
    assert fast.rule_of_three(a, b, c) == tessara.rule_of_three(a, b, c)
    assert fast.percent(a, b) == tessara.percent(a, b)


@needs_numba
def test_a_saved_compiled_run_goes_on_only_with_its_scenario(tmp_path):
    Exchange = example("echange_compile").Exchange
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path, scenario=Exchange())
    sim.step(15)
    sim.save(tmp_path / "history.chk")
    sim.close()

    with pytest.raises(tessara.Error) as raised:
        tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "without")
    assert raised.value.message == "point de reprise d'un scenario d'utilisateur absent"
    assert "python:echange_compile_exemple.Exchange version 1.0, qui n'est pas charge" in raised.value.detail

    class Other(Exchange):
        version = "2.0"

    with pytest.raises(tessara.Error, match="pas celui du module"):
        tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "other", scenario=Other())

    branch = tessara.Simulation.load(tmp_path / "history.chk", tmp_path / "branch", scenario=Exchange())
    assert branch.run() is tessara.State.YEAR_LIMIT
    branch.close()
    assert read_bytes(branch.curve_file) == read_bytes(os.path.join(REFERENCES, "scenario3", "scenario3.tsd"))


@needs_numba
def test_compiled_scenarios_in_threads_each_give_the_reference(tmp_path):
    Exchange = example("echange_compile").Exchange
    Favorable = example("favorable_compile").Favorable
    runs = [("scenario3", Exchange, 0), ("scenario3", Exchange, 1), ("scenario6", Favorable, 2)]

    def one(run):
        case, cls, k = run
        sim = tessara.Simulation(reference_tso(case), directory=tmp_path / str(k), scenario=cls())
        sim.run()
        sim.close()

    assert in_threads(one, runs) == []
    for case, _, k in runs:
        want = read_bytes(os.path.join(REFERENCES, case, case + ".tsd"))
        assert read_bytes(tmp_path / str(k) / (case + ".tsd")) == want, k


@needs_numba
def test_a_compiled_hook_runs_without_the_gil(tmp_path):
    # A hook of the run in a thread says it is in, then waits on a pipe; the
    # main thread computes another run meanwhile, then lets it go. With the
    # GIL held in the hook, the main thread could not go on: the process
    # would hang (and be ended by the timeout).
    script = textwrap.dedent("""
        import ctypes, os, threading
        import numpy
        import tessara
        from tessara import fast

        entered_r, entered_w = os.pipe()
        go_r, go_w = os.pipe()
        libc = ctypes.CDLL(None)
        read, write = libc.read, libc.write
        for f in (read, write):
            f.argtypes, f.restype = (ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t), ctypes.c_ssize_t

        def waits(ind, run):
            buffer = numpy.zeros(1, numpy.uint8)
            write(entered_w, buffer.ctypes, 1)  # fails once the reading end is closed
            read(go_r, buffer.ctypes, 1)        # returns at once once the writing end is closed
            return 0

        class Waiting(tessara.CompiledScenario):
            number = 152
            individual_bonus = staticmethod(waits)

        sim = tessara.Simulation(%r, seed=4, nb_periodes_de_vie=3, scenario=Waiting())
        thread = threading.Thread(target=sim.run)
        thread.start()
        os.read(entered_r, 1)
        other = tessara.Simulation(%r, seed=4, nb_periodes_de_vie=3)
        print("meanwhile", other.run().name, other.year, flush=True)
        os.close(entered_r)
        os.close(go_w)
        thread.join()
        print("then", sim.state.name, sim.year)
    """) % (reference_tso("scenario6"), reference_tso("scenario6"))
    r = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ["meanwhile YEAR_LIMIT 3", "then YEAR_LIMIT 3"]


def test_tessara_imports_without_numba_and_says_what_the_compiled_rules_need(tmp_path):
    script = textwrap.dedent("""
        import sys
        sys.modules["numba"] = None  # as on a machine without it
        import tessara
        assert issubclass(tessara.CompiledScenario, tessara.Scenario)
        class Rules(tessara.CompiledScenario):
            number = 152
            @staticmethod
            def individual_bonus(ind, run):
                return 0
        for attempt in (lambda: __import__("tessara.fast"),
                        lambda: tessara.Simulation(%r, scenario=Rules())):
            try:
                attempt()
                print("no error")
            except ImportError as e:
                print(e)
        print(tessara.Simulation(%r, nb_periodes_de_vie=2).run().name)
    """) % (reference_tso("scenario6"), reference_tso("scenario6"))
    r = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    need = ("tessara.fast and tessara.CompiledScenario need numba: install python3-numba (Debian) "
            "or `pip install numba`")
    assert r.stdout.splitlines() == [need, need, "YEAR_LIMIT"]

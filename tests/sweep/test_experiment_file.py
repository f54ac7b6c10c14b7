# SPDX-License-Identifier: GPL-3.0-or-later
"""Experiment files: mistakes are refused with their line and create nothing;
a good one gives one complete parameter file per run with its own seed."""

import csv
import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import EXAMPLES, TESSARA, TOOL, fake_tessara, one_line_error, sweep, unwritable, with_tessara_on_path
from tessara_sweep import parameters, prepare, program

BASE = os.path.join(EXAMPLES, "scenario3_echange.tso")

GOOD = ["base %s" % BASE, "vary taux_mutation 5 20", "replicates 2", "seed 7"]

# (lines of the file, message expected on stderr)
BAD = [
    (["base %s" % BASE, "vary taux_mutaion 5 20", "replicates 2", "seed 7"],
     "exp.txt:2: unknown key 'taux_mutaion' (not a tessara parameter)"),
    (["base %s" % BASE, "set age_max 40", "vary taux_mutation 5 2O", "replicates 2", "seed 7"],
     "exp.txt:3: taux_mutation: '2O' is not an integer"),
    (["base %s" % BASE, "vary taux_mutation", "replicates 2", "seed 7"],
     "exp.txt:2: empty list of values for taux_mutation"),
    (["# no such base", "base nowhere.tso", "vary taux_mutation 5", "replicates 2", "seed 7"],
     "exp.txt:2: base file 'nowhere.tso' not found"),
    (GOOD[:3] + ["seed 7.5"], "exp.txt:4: seed: '7.5' is not an integer"),
    (GOOD[:2] + ["replicates 0", "seed 7"], "exp.txt:3: replicates must be 1 or more"),
    (GOOD + ["replicates 3"], "exp.txt:5: 'replicates' already given on line 3"),
    (GOOD + ["vary taux_mutation 1 2"], "exp.txt:5: taux_mutation is already given"),
    (GOOD + ["set graine 4"], "exp.txt:5: graine is given to each run from the master seed (use 'seed')"),
    (GOOD + ["set niveau_affichage 5"],
     "exp.txt:5: niveau_affichage 5 opens the window; runs of a sweep are headless (4 or below)"),
    (GOOD + ["vary age_max 10 10"], "exp.txt:5: a value of age_max is repeated"),
    # Each key's range is the program's (tessara --cles).
    (GOOD + ["vary age_max 99999999999"],
     "exp.txt:5: age_max: 99999999999 is out of range (tessara accepts 0..2147483647)"),
    (GOOD + ["vary taux_migration 50 101"], "exp.txt:5: taux_migration: 101 is out of range (tessara accepts 0..100)"),
    (GOOD + ["combination taux_mutation 50 nb_pts_cross 16", "vary nb_pts_cross 2"],
     "exp.txt:5: nb_pts_cross: 16 is out of range (tessara accepts 0..15)"),
    (GOOD + ["set taille_max_population 0"],
     "exp.txt:5: taille_max_population: 0 is out of range (tessara accepts 1..2147483647)"),
    (GOOD[:3] + ["seed 2147483648"], "exp.txt:4: seed: 2147483648 is out of range (tessara accepts 0..2147483647)"),
    (GOOD[:3] + ["seed -1"], "exp.txt:4: seed must be 0 or more"),
    (GOOD + ["combination taux_mutation 50 age_max"], "exp.txt:5: combination takes pairs of a key and an integer"),
    (["base %s" % BASE, "combination age_max 50 taux_mutation 5", "combination age_max 60", "replicates 2",
      "seed 7"], "exp.txt:3: combination gives no value for taux_mutation"),
    (GOOD + ["combination taux_mutation 20"], "exp.txt:5: combination repeats combination 2"),
    # Curve columns by the program's names or their former ones (tessara --colonnes).
    (GOOD + ["curves locus9"], "exp.txt:5: curve column 'locus9' is not recorded by the runs of taux_mutation=5 "
                               "(they record: year emetteur1 (locus2) recepteur1 (locus3) distance)"),
    (GOOD + ["curves score_max"], "exp.txt:5: curve column 'score_max' is not recorded by the runs of taux_mutation=5"),
    (GOOD + ["vary aff_distance 1 0", "curves distance"],
     "exp.txt:6: curve column 'distance' is not recorded by the runs of taux_mutation=5, aff_distance=0"),
    (GOOD + ["curves emetteur1 locus3 distance"], None),
    # A combination the program refuses records nothing to check: its runs fail as they would anyway.
    (["base %s" % os.path.join(EXAMPLES, "optimiseur_bits.tso"), "vary evaluation 2 3", "replicates 1", "seed 7",
      "curves score_max"], None),
    # Values are read as the parameter file reads an integer in full: tessara reads '1_50' as 1.
    (["base %s" % BASE, "vary parametre3 50 1_50", "replicates 2", "seed 7"],
     "exp.txt:2: parametre3: '1_50' is not an integer"),
    (GOOD + ["set age_max 1_000"], "exp.txt:5: age_max: '1_000' is not an integer"),
    (GOOD + ["set age_max +40"], None),
    (GOOD + ["combination taux_mutation 50 parametre4 7"],
     "exp.txt:5: combination gives parametre4, which no 'vary' line varies"),
    # Sizes past the limit are refused before anything is drawn.
    (GOOD[:2] + ["replicates 2147483647", "seed 7"],
     "exp.txt:3: 2 combinations x 2147483647 replicates = 4294967294 runs, more than 1000000 "
     "(prepare --max-runs N allows more)"),
    (GOOD + ["vary parametre%d %s" % (k, " ".join(map(str, range(1000)))) for k in (1, 2, 3)],
     "exp.txt:3: 2000000000 combinations x 2 replicates = 4000000000 runs, more than 1000000"),
    # A base file that cannot be read (here: no page at offset 0).
    (["base /proc/self/mem", "vary taux_mutation 5", "replicates 2", "seed 7"],
     "exp.txt:1: base file '/proc/self/mem': Input/output error"),
    (GOOD + ["replicate 3"], "exp.txt:5: unknown line 'replicate'"),
    (GOOD[1:], "exp.txt: no 'base' line"),
    (GOOD[:3], "exp.txt: no 'seed' line"),
    (["base %s" % BASE, "replicates 2", "seed 7"], "exp.txt: nothing varies"),
]


@pytest.mark.parametrize("lines,message", BAD, ids=[m.split(": ", 1)[1][:40] if m else "good" for _, m in BAD])
def test_mistakes_name_their_line_and_create_nothing(tmp_path, lines, message):
    (tmp_path / "exp.txt").write_text("\n".join(lines) + "\n")
    r = sweep("prepare", "exp.txt", "out", check=False, cwd=tmp_path)
    if message is None:
        assert r.returncode == 0, r.stderr
        return
    assert (r.returncode, r.stdout) == (2, "")
    assert r.stderr.startswith("tessara-sweep: ") and message in r.stderr and r.stderr.count("\n") == 1
    assert sorted(os.listdir(tmp_path)) == ["exp.txt"]


def read_manifest(folder):
    with open(os.path.join(folder, "manifest.csv"), newline="") as f:
        return list(csv.DictReader(f))


def test_grid_and_combinations_expand_to_runs_with_distinct_seeds(tmp_path):
    (tmp_path / "exp.txt").write_text(
        "base %s\nset nb_periodes_de_vie 5\nvary taux_mutation 5 20  # comment\nvary parametre1 10 40\n"
        "combination parametre1 0 taux_mutation 50\nreplicates 3\nseed 7\n" % BASE)
    sweep("prepare", "exp.txt", cwd=tmp_path)
    rows = read_manifest(tmp_path / "exp")
    assert len(rows) == (2 * 2 + 1) * 3
    assert [(r["combination"], r["replicate"], r["taux_mutation"], r["parametre1"]) for r in rows[::3]] == [
        ("1", "1", "5", "10"), ("2", "1", "5", "40"), ("3", "1", "20", "10"), ("4", "1", "20", "40"),
        ("5", "1", "50", "0")]
    assert len({r["seed"] for r in rows}) == len(rows)

    # Each run's file is a complete parameter file that tessara reads as meant.
    keys = program.Program(TESSARA).keys()
    for r in rows:
        text = (tmp_path / "exp" / r["directory"] / "run.tso").read_bytes()
        values = parameters.read_values(text, keys)
        assert values["graine"] == int(r["seed"])
        assert values["taux_mutation"] == int(r["taux_mutation"])
        assert values["parametre1"] == int(r["parametre1"])
        assert values["nb_periodes_de_vie"] == 5
        assert values["parametre2"] == 20  # the base's own value

    # Same file and master seed, same seeds; another master seed, others.
    sweep("prepare", "exp.txt", "again", cwd=tmp_path)
    assert [r["seed"] for r in read_manifest(tmp_path / "again")] == [r["seed"] for r in rows]
    (tmp_path / "exp2.txt").write_text((tmp_path / "exp.txt").read_text().replace("seed 7", "seed 8"))
    sweep("prepare", "exp2.txt", cwd=tmp_path)
    assert not {r["seed"] for r in read_manifest(tmp_path / "exp2")} & {r["seed"] for r in rows}


def test_preparing_again_keeps_the_runs_or_refuses_a_changed_file(tmp_path):
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    sweep("prepare", "exp.txt", cwd=tmp_path)
    marker = tmp_path / "exp" / "runs" / "0001" / "tessara.mem"
    marker.write_text("")
    assert "nothing to do" in sweep("prepare", "exp.txt", cwd=tmp_path).stdout
    assert marker.exists()

    (tmp_path / "exp.txt").write_text("\n".join(GOOD).replace("replicates 2", "replicates 3") + "\n")
    r = sweep("prepare", "exp.txt", check=False, cwd=tmp_path)
    assert r.returncode != 0 and "--start-over" in r.stderr
    assert marker.exists() and len(read_manifest(tmp_path / "exp")) == 4

    sweep("prepare", "exp.txt", "--start-over", cwd=tmp_path)
    assert not marker.exists() and len(read_manifest(tmp_path / "exp")) == 6


def test_seeds_that_clash_are_drawn_again(monkeypatch):
    from tessara_sweep import experiment, prepare
    exp = experiment.Experiment()
    exp.grid, exp.varied, exp.replicates, exp.seed = [("age_max", [10, 20])], ["age_max"], 3, 1
    # Every first draw gives the same seed: only the salt tells runs apart.
    monkeypatch.setattr(prepare, "seed_of", lambda master, combo, replicate, salt=0: 1000 + salt)
    assert [r.seed for r in prepare.expand(exp)] == [1000, 1001, 1002, 1003, 1004, 1005]


def test_the_run_limit_is_asked_for_by_name(tmp_path):
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    one_line_error(sweep("prepare", "exp.txt", "--max-runs", 3, check=False, cwd=tmp_path),
                   "exp.txt:3: 2 combinations x 2 replicates = 4 runs, more than 3 (prepare --max-runs N allows more)")
    assert sorted(os.listdir(tmp_path)) == ["exp.txt"]
    sweep("prepare", "exp.txt", "--max-runs", 4, cwd=tmp_path)
    assert len(read_manifest(tmp_path / "exp")) == 4


def test_a_directory_that_cannot_be_made_is_named(tmp_path):
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    (tmp_path / "locked").mkdir()
    with unwritable(tmp_path / "locked"):
        r = sweep("prepare", "exp.txt", "locked/exp", check=False, cwd=tmp_path)
    one_line_error(r, "cannot create the experiment directory %s" % (tmp_path / "locked" / "exp"))
    assert os.listdir(tmp_path / "locked") == []


def test_an_interrupted_prepare_leaves_nothing(tmp_path):
    # Large enough to be caught while it writes its runs.
    (tmp_path / "exp.txt").write_text("\n".join(GOOD[:2] + ["replicates 100000", "seed 7"]) + "\n")
    p = subprocess.Popen([sys.executable, TOOL, "prepare", "exp.txt"], cwd=tmp_path, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=with_tessara_on_path())
    runs = tmp_path / "exp" / "runs"
    end = time.monotonic() + 60
    while p.poll() is None and time.monotonic() < end and not (runs.is_dir() and any(runs.iterdir())):
        time.sleep(0.01)
    p.send_signal(signal.SIGTERM)
    out, err = p.communicate(timeout=120)
    assert (p.returncode, out, err) == (128 + signal.SIGTERM, "", "tessara-sweep: interrupted\n")
    assert sorted(os.listdir(tmp_path)) == ["exp.txt"]


def test_a_prepare_killed_outright_is_cleared_by_the_next(tmp_path):
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    # What a prepare killed by SIGKILL leaves: its marker and some runs.
    (tmp_path / "exp" / "runs" / "0001").mkdir(parents=True)
    (tmp_path / "exp" / prepare.PREPARING).write_text(prepare.PREPARING_TEXT)
    one_line_error(sweep("status", "exp", check=False, cwd=tmp_path), "exp is not a prepared experiment")
    assert "an interrupted preparation is cleared" in sweep("prepare", "exp.txt", cwd=tmp_path).stdout
    assert len(read_manifest(tmp_path / "exp")) == 4 and not (tmp_path / "exp" / prepare.PREPARING).exists()
    # A directory of someone else's is never taken for one.
    (tmp_path / "other").mkdir()
    (tmp_path / "other" / prepare.PREPARING).write_text("notes\n")
    one_line_error(sweep("prepare", "exp.txt", "other", check=False, cwd=tmp_path),
                   "other exists and is not an experiment directory")
    assert os.listdir(tmp_path / "other") == [prepare.PREPARING]


def test_the_keys_their_ranges_and_the_column_names_are_the_programs(tmp_path):
    # Another program's tables: age_max renamed, taux_migration up to 50, the offer gene renamed.
    tessara = fake_tessara(tmp_path, keys=r"s/^age_max\t/age_limite\t/; /^taux_migration\t/s/\t0\t100\t/\t0\t50\t/",
                           columns=r"s/^emetteur1\t/donneur\t/")
    cases = [
        (["set age_max 40"], "exp.txt:5: unknown key 'age_max' (not a tessara parameter)"),
        (["vary taux_migration 50 60"], "exp.txt:5: taux_migration: 60 is out of range (tessara accepts 0..50)"),
        (["curves emetteur1"], "exp.txt:5: curve column 'emetteur1' is not recorded by the runs of taux_mutation=5 "
                               "(they record: year donneur (locus2) recepteur1 (locus3) distance)"),
        (["set age_limite 40", "vary taux_migration 40 50", "curves donneur locus2"], None),
    ]
    for lines, message in cases:
        (tmp_path / "exp.txt").write_text("\n".join(GOOD + lines) + "\n")
        r = sweep("prepare", "exp.txt", "out", "--tessara", tessara, check=False, cwd=tmp_path)
        if message is None:
            assert r.returncode == 0, r.stderr
            assert "age_limite 40\n" in (tmp_path / "out" / "runs" / "0001" / "run.tso").read_text()
        else:
            one_line_error(r, message)
            assert not (tmp_path / "out").exists()
    # The same file against the real program's tables: age_limite is no key.
    one_line_error(sweep("prepare", "exp.txt", "other", check=False, cwd=tmp_path),
                   "exp.txt:5: unknown key 'age_limite' (not a tessara parameter)")


# (what the program does instead of answering, what prepare says)
BROKEN_PROGRAMS = [
    ('echo "tessara: boom" >&2; exit 3', "--cles: exit 3: tessara: boom"),
    ("printf 'key\tmin\tmax\nage_max\t0\n'", "--cles: line 2: 2 fields, its header has 3"),
    ("printf 'key\tmin\tmax\nage_max\t0\tbeaucoup\n'", "--cles: line 2: the range of age_max is not two integers"),
    ("printf 'cle\tmin\tmax\n'", "--cles: line 1: no column key in its header"),
    ("kill -KILL $$", "--cles: killed by signal 9: no message"),
]


@pytest.mark.parametrize("answer,message", BROKEN_PROGRAMS, ids=[m for _, m in BROKEN_PROGRAMS])
def test_a_program_whose_key_table_cannot_be_read_is_said_in_one_line(tmp_path, answer, message):
    tessara = tmp_path / "tessara"
    tessara.write_text("#!/bin/bash\n%s\n" % answer)
    tessara.chmod(0o755)
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    one_line_error(sweep("prepare", "exp.txt", "--tessara", tessara, check=False, cwd=tmp_path),
                   "%s %s" % (tessara, message))
    assert sorted(os.listdir(tmp_path)) == ["exp.txt", "tessara"]


def test_prepare_without_a_tessara_says_how_to_give_one(tmp_path):
    (tmp_path / "exp.txt").write_text("\n".join(GOOD) + "\n")
    for given in (tmp_path / "nowhere", tmp_path):
        one_line_error(sweep("prepare", "exp.txt", "--tessara", given, check=False, cwd=tmp_path),
                       "no tessara program at '%s' (give one with --tessara)" % given)
    assert sorted(os.listdir(tmp_path)) == ["exp.txt"]

# SPDX-License-Identifier: GPL-3.0-or-later
"""The module as a user meets it: its version is the program's, its
namespace holds its public names only, its type stub declares them, a
simulation's repr says where the run stands."""

import ast
import inspect
import os
import subprocess
import types

import tessara
from conftest import TESSARA, reference_tso


def test_the_version_is_the_programs():
    r = subprocess.run([TESSARA, "--version"], capture_output=True, text=True, check=True)
    assert r.stdout.split()[:2] == ["tessara", tessara.__version__]


def test_the_namespace_holds_the_public_names_only():
    public = [n for n in dir(tessara) if not n.startswith("_")]
    # tessara.fast (it needs numba) is there once imported, by a user or
    # another test, and only then: never among the names * imports.
    if "fast" in public:
        assert isinstance(tessara.fast, types.ModuleType) and tessara.fast.__name__ == "tessara.fast"
        public.remove("fast")
    assert "fast" not in tessara.__all__
    assert sorted(public) == sorted(tessara.__all__)
    for name in tessara.__all__:
        public = getattr(tessara, name)
        if isinstance(public, types.ModuleType):
            assert public.__name__ == "tessara." + name
        else:
            assert public.__module__ == "tessara", name


def test_the_type_stub_declares_every_public_name_and_member():
    here = os.path.dirname(tessara.__file__)
    assert os.path.isfile(os.path.join(here, "py.typed"))
    with open(os.path.join(here, "__init__.pyi")) as f:
        stub = ast.parse(f.read())
    declared = {}
    for node in stub.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            declared[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            declared[node.target.id] = node
        elif isinstance(node, ast.ImportFrom) and node.module is None:
            declared.update((a.asname, a) for a in node.names if a.asname == a.name)
    assert set(tessara.__all__) | {"__version__", "__all__"} == {n for n in declared if not n.startswith("_") or n.endswith("__")}
    members = {n.name for n in declared["Simulation"].body if isinstance(n, ast.FunctionDef)}
    members |= {n.target.id for n in declared["Simulation"].body if isinstance(n, ast.AnnAssign)}
    assert {n for n in dir(tessara.Simulation) if not n.startswith("_")} | {"directory", "name"} <= members
    for name in ("read_curves", "columns", "read_parameters"):
        stub_arguments = [a.arg for a in declared[name].args.args]
        assert stub_arguments == list(inspect.signature(getattr(tessara, name)).parameters)[:len(stub_arguments)]


def test_a_simulation_says_where_it_stands(tmp_path):
    sim = tessara.Simulation(reference_tso("bits"), directory=tmp_path, seed=3)
    sim.step(4)
    text = repr(sim)
    for part in ("bits", "year 4 of 30", "running", "seed 3", str(tmp_path)):
        assert part in text, text
    sim.run()
    sim.close()
    assert "finished" in repr(sim)

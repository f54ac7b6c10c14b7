# SPDX-License-Identifier: GPL-3.0-or-later
"""The version is said in one place, the project's (CMakeLists.txt), and
every output reads it: the program, the Python module, the Python package,
the Debian package, the manual pages, the citation and the documentation.
TESSARA_BIN (the program) and TESSARA_BUILD (its build directory) are given
by CTest; the module is read when it is on the path."""
import importlib.util
import os
import re
import subprocess
import sys

import pytest

RACINE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def version_du_projet():
    with open(os.path.join(RACINE, "CMakeLists.txt")) as f:
        return re.search(r"project\(tessara\b[^)]*\bVERSION\s+([0-9.]+)", f.read()).group(1)


VERSION = version_du_projet()


def test_the_project_has_a_version():
    assert re.fullmatch(r"[0-9]+\.[0-9]+(\.[0-9]+)?", VERSION)


def test_the_program_says_it():
    binaire = os.environ.get("TESSARA_BIN")
    if not binaire:
        pytest.skip("TESSARA_BIN not given")
    sortie = subprocess.run([binaire, "--version"], capture_output=True, text=True, check=True).stdout
    assert sortie.startswith("tessara %s (commit " % VERSION), sortie


def test_the_python_module_says_it():
    if importlib.util.find_spec("tessara") is None:
        pytest.skip("the module is not on the path")
    import tessara
    assert tessara.__version__ == VERSION


def test_the_python_package_takes_it():
    with open(os.path.join(RACINE, "pyproject.toml")) as f:
        texte = f.read()
    assert re.search(r'^dynamic\s*=\s*\[[^]]*"version"', texte, re.M)
    assert not re.search(r"^version\s*=", texte, re.M)
    if importlib.util.find_spec("setuptools") is None:
        pytest.skip("no setuptools to ask setup.py")
    sortie = subprocess.run([sys.executable, "setup.py", "--version"], cwd=RACINE,
                            capture_output=True, text=True, check=True).stdout
    assert sortie.split()[-1] == VERSION


def test_the_citation_says_it():
    yaml = pytest.importorskip("yaml")
    with open(os.path.join(RACINE, "CITATION.cff")) as f:
        assert str(yaml.safe_load(f)["version"]) == VERSION


def test_the_documentation_says_it():
    conf = {"__file__": os.path.join(RACINE, "docs", "conf.py")}
    with open(conf["__file__"]) as f:
        exec(compile(f.read(), conf["__file__"], "exec"), conf)
    assert conf["version"] == VERSION
    assert conf["release"] == VERSION


def construction():
    build = os.environ.get("TESSARA_BUILD")
    if not build:
        pytest.skip("TESSARA_BUILD not given")
    return build


def test_the_debian_package_and_the_manual_pages_say_it():
    build = construction()
    with open(os.path.join(build, "CPackConfig.cmake")) as f:
        assert re.search(r'set\(CPACK_PACKAGE_VERSION "%s"\)' % re.escape(VERSION), f.read())
    pages = [p for p in os.listdir(os.path.join(build, "man")) if p.endswith(".1")]
    assert "tessara.1" in pages and "tessara-sweep.1" in pages
    for page in pages:
        with open(os.path.join(build, "man", page)) as f:
            entete = [ligne for ligne in f if ligne.startswith(".TH ")]
        assert entete and '"tessara %s"' % VERSION in entete[0], (page, entete)

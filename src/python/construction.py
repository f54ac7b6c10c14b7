# SPDX-License-Identifier: GPL-3.0-or-later
"""The build backend of `pip install .` (pyproject.toml): setuptools' own,
once it has checked that what the build needs is in the Python building, and
said in one line what is missing and how to get it when something is
(rather than "invalid command 'bdist_wheel'" half-way through the build)."""
import importlib.util
import os
import shutil
import sys


def _ce_qui_manque():
    python = sys.executable
    setuptools = importlib.util.find_spec("setuptools")
    isole = bool(setuptools and setuptools.origin and "pip-build-env-" in setuptools.origin)
    manques = [m for m in ("setuptools", "wheel") if importlib.util.find_spec(m) is None]
    if manques:
        return ("%s is missing in %s, which builds tessara: %s -m pip install %s "
                "(offline: from wheel files with --no-index --find-links DIR,"
                " or Debian's python3-%s with /usr/bin/python3)"
                % (" and ".join(manques), python, python, " ".join(manques), " python3-".join(manques)))
    # Without build isolation the module's own requirement must be there
    # already: pip would only look for it after the whole build.
    if not isole and importlib.util.find_spec("numpy") is None:
        return ("numpy is missing in %s, which the module needs: %s -m pip install numpy "
                "(offline: from a wheel file with --no-index --find-links DIR)" % (python, python))
    if shutil.which("cmake") is None and importlib.util.find_spec("cmake") is None:
        return "cmake (3.25 or later) is missing: apt-get install cmake, or %s -m pip install cmake" % python
    return None


def _verifie():
    manque = _ce_qui_manque()
    if manque:
        sys.stderr.write("tessara: " + manque + os.linesep)
        raise SystemExit(1)


def _delegue(nom):
    def appel(*arguments, **options):
        _verifie()
        from setuptools import build_meta
        return getattr(build_meta, nom)(*arguments, **options)
    appel.__name__ = nom
    return appel


get_requires_for_build_wheel = _delegue("get_requires_for_build_wheel")
get_requires_for_build_sdist = _delegue("get_requires_for_build_sdist")
prepare_metadata_for_build_wheel = _delegue("prepare_metadata_for_build_wheel")
build_wheel = _delegue("build_wheel")
build_sdist = _delegue("build_sdist")
get_requires_for_build_editable = _delegue("get_requires_for_build_editable")
prepare_metadata_for_build_editable = _delegue("prepare_metadata_for_build_editable")
build_editable = _delegue("build_editable")

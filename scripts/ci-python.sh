#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Python module as a Python user gets it: `pip install .` into a fresh
# venv, offline (no package index; the build tools and numpy from Debian),
# the module's tests against that installed copy (among them the names
# check: the program, the module, a run and a curve file read back name the
# same columns, from the one table in the core), then the tutorial notebook
# executed with Debian's nbconvert on a kernel of that venv.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/paquets.sh
installe_manquants g++ cmake make pybind11-dev python3-dev python3-venv python3-numpy python3-pytest \
  python3-setuptools python3-wheel python3-pip jupyter-nbconvert python3-nbconvert python3-ipykernel \
  python3-matplotlib python3-pandas parallel

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$travail/venv"
py="$travail/venv/bin/python"

echo "== pip install . (offline) into $travail/venv"
"$py" -m pip install --no-index --no-build-isolation --quiet .
# The installed copy answers, not the source tree's.
(cd "$travail" && "$py" -c '
import sys, tessara
assert tessara.__file__.startswith(sys.prefix), tessara.__file__
print("tessara", tessara.__version__, "from", tessara.__file__)')
"$travail/venv/bin/tessara-sweep" --help > /dev/null
"$travail/venv/bin/tessara" --version

echo "== the module's tests against the installed copy"
(cd tests/python && TESSARA_BIN="$travail/venv/bin/tessara" PYTHONDONTWRITEBYTECODE=1 \
   "$py" -m pytest -q -p no:cacheprovider .)

echo "== the tutorial notebook, executed"
"$py" -m ipykernel install --sys-prefix --name tessara-ci > /dev/null
PYDEVD_DISABLE_FILE_VALIDATION=1 "$py" -m nbconvert --to notebook --execute examples/python/tutorial.ipynb \
  --output-dir "$travail" --ExecutePreprocessor.kernel_name=tessara-ci --ExecutePreprocessor.timeout=600
echo "ci-python: installed, tested and the notebook executed"

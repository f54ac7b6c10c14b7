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
  python3-matplotlib python3-pandas python3-distributed parallel python3-numba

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

echo "== a scenario module built against the CMake package the install holds"
(cd "$travail" && prefixe=$("$py" -c 'import os, tessara; print(os.path.join(os.path.dirname(tessara.__file__), "dev"))') &&
   cp -r "$("$py" -c 'import tessara.examples as e; print(e.path("scenarios/gene_favorable/CMakeLists.txt"))' | xargs dirname)" module &&
   cmake -S module -B module/build -DCMAKE_PREFIX_PATH="$prefixe" > /dev/null && cmake --build module/build > /dev/null &&
   sed 's/^scenario 6$/scenario 106/; s/^nb_periodes_de_vie .*/nb_periodes_de_vie 10/' \
     "$("$py" -c 'import tessara.examples as e; print(e.path("scenario6_favorable.tso"))')" > favorable.tso &&
   touch tessara.mem && venv/bin/tessara --scenario-module module/build/libgene_favorable.so favorable.tso > /dev/null &&
   test "$(wc -l < favorable.tsd)" -gt 1)

echo "== the module's tests against the installed copy"
(cd tests/python && TESSARA_BIN="$travail/venv/bin/tessara" PYTHONDONTWRITEBYTECODE=1 \
   "$py" -m pytest -q -p no:cacheprovider .)

echo "== the tutorial notebook, executed"
"$py" -m ipykernel install --sys-prefix --name tessara-ci > /dev/null
PYDEVD_DISABLE_FILE_VALIDATION=1 "$py" -m nbconvert --to notebook --execute examples/python/tutorial.ipynb \
  --output-dir "$travail" --ExecutePreprocessor.kernel_name=tessara-ci --ExecutePreprocessor.timeout=600
echo "ci-python: installed, tested and the notebook executed"

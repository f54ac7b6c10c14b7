#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The documentation site, with warnings as errors, into build/docs/html:
# the Markdown documents (MyST), the C++ headers of include/tessara (Doxygen,
# Breathe), the Python API from the module's docstrings (the module is built
# first: only its target), the tutorial notebook (nbsphinx), the manual pages.
#   scripts/docs.sh [build-dir]      (default build/; open build/docs/html/index.html)
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
source scripts/paquets.sh
installe_manquants g++ cmake make pybind11-dev python3-dev python3-numpy python3-numba \
  python3-sphinx python3-myst-parser python3-breathe doxygen python3-nbsphinx groff-base

build="${1:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build/cmake.log" 2>&1 || { cat "$build/cmake.log"; exit 1; }
fi
cmake --build "$build" --target _tessara -j "$(nproc)" > "$build/docs-module.log" 2>&1 || { tail -30 "$build/docs-module.log"; exit 1; }

sortie="$racine/$build/docs"
mkdir -p "$sortie/doxygen"
(cd docs && TESSARA_DOXYGEN="$sortie/doxygen" doxygen Doxyfile)
# Read afresh every time: the docstrings come from the module just built.
rm -rf "$sortie/html" "$sortie/doctrees"
TESSARA_DOXYGEN_XML="$sortie/doxygen/xml" PYTHONPATH="$racine/$build/python" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m sphinx -E -W --keep-going -q -b html -d "$sortie/doctrees" docs "$sortie/html"
echo "docs: $build/docs/html/index.html"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy (.clang-tidy: bugprone-*, performance-*) on the simulation
# core, src/{base,genetics,model,output,run}, with the compile commands of a
# configured build, in parallel. Exits 1 on any finding (CI).
#   scripts/tidy.sh [build-dir]      (default build/, as scripts/setup.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/paquets.sh
installe_manquants clang-tidy

build="${1:-build}"
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (scripts/setup.sh $build first)" >&2; exit 1; }
# The core's files, the same set whatever else the build has.
journal="$build/tidy.log"
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$PWD/src/(base|genetics|model|output|run)/.*\.cpp$" > "$journal" 2>&1; then
  grep -E "(warning|error):" "$journal" | sed 's/\x1b\[[0-9;]*m//g' | sort -u
  echo "tidy: findings in the core (whole output: $journal)" >&2
  exit 1
fi
echo "tidy: the core is clean ($(grep -c '"file"' "$build/compile_commands.json") files in the build, the core's checked)"

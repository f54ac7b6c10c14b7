#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# As a user would: installs the build's development files in a fresh
# prefix, builds examples/scenarios/gene_favorable (a scenario module) and
# the embedding example out of the tree with find_package(tessara), then
# runs the reference case of scenario 6 as scenario 106 with the module:
# the curve file is the reference's byte for byte, and so is the run log
# but for its time and the scenario number it records.
#   tests/hors_arbre/essaie.sh BUILD_DIR TESSARA_BIN [COMPILER_FLAGS]
# COMPILER_FLAGS: those the build was made with that a program linking its
# static libraries needs too (the sanitizers').
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
tessara=$2
drapeaux=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --component dev --prefix "$tmp/prefixe" > /dev/null
for projet in module embarque; do
  if [ $projet = module ]; then
    src=$source_dir/examples/scenarios/gene_favorable
    extra=()
  else
    src=$source_dir/tests/hors_arbre
    extra=(-DEXEMPLE="$source_dir/examples/embarque/pas_a_pas.cpp")
  fi
  cmake -S "$src" -B "$tmp/$projet" -DCMAKE_PREFIX_PATH="$tmp/prefixe" -DCMAKE_BUILD_TYPE=Release "${extra[@]}" \
    -DCMAKE_CXX_FLAGS="$drapeaux" -DCMAKE_EXE_LINKER_FLAGS="$drapeaux" -DCMAKE_MODULE_LINKER_FLAGS="$drapeaux" \
    > "$tmp/$projet.log" 2>&1 || { cat "$tmp/$projet.log"; exit 1; }
  cmake --build "$tmp/$projet" > "$tmp/$projet.build.log" 2>&1 || { cat "$tmp/$projet.build.log"; exit 1; }
done

reference=$source_dir/tests/reference/scenario6
mkdir "$tmp/run"
cd "$tmp/run"
sed 's/^scenario 6$/scenario 106/' "$reference/scenario6.tso" > scenario6.tso
grep -q '^scenario 106$' scenario6.tso
: > tessara.mem
"$tessara" --scenario-module "$tmp/module/libgene_favorable.so" scenario6.tso
cmp scenario6.tsd "$reference/scenario6.tsd"
cmp tessara.sgn "$reference/tessara.sgn"
# The log: every field but the time (1st) and the scenario (18th).
colonnes() { cut -f2-17,19- "$1"; }
diff <(colonnes tessara.mem) <(colonnes "$reference/tessara.mem")
test "$(cut -f18 tessara.mem)" = 106
test "$(cut -f18 "$reference/tessara.mem")" = 6

"$tmp/embarque/pas_a_pas" "$source_dir/examples/scenario3_echange.tso" "$tmp/embarque.sortie" | tail -1
echo "module and embedding example built out of the tree; scenario 106 gives scenario 6's reference files"

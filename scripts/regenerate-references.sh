#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites the expected files of every fixed-seed reference case in
# tests/reference/ (or only the cases named) from a fresh run of tessara.
# Only for a deliberate change of results: the reference test exists to catch
# every other one. Usage: scripts/regenerate-references.sh [case...]
#   TESSARA_BIN=path/to/tessara   uses that binary instead of building build/
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${TESSARA_BIN:-}" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build --target tessara -j 2 > /dev/null
  TESSARA_BIN="$PWD/build/src/tessara"
fi

if (($#)); then cas=("$@"); else cas=(); for d in tests/reference/*/; do d="${d%/}"; cas+=("${d##*/}"); done; fi

echo "################################################################################"
echo "#  REGENERATING REFERENCE OUTPUTS: the fixed-seed results of tessara change."
echo "#  Only do this for a deliberate change of results, and say why in the commit."
echo "################################################################################"
for c in "${cas[@]}"; do
  dossier="tests/reference/$c"
  [ -f "$dossier/$c.tso" ] || { echo "no $dossier/$c.tso" >&2; exit 1; }
  tmp=$(mktemp -d)
  cp "$dossier/$c.tso" "$tmp/"
  : > "$tmp/tessara.mem"
  (cd "$tmp" && "$TESSARA_BIN" "$c.tso" > /dev/null)
  if [ -e "$tmp/tessara.err" ]; then cat "$tmp/tessara.err" >&2; rm -rf "$tmp"; exit 1; fi
  find "$dossier" -mindepth 1 ! -name "$c.tso" -delete
  find "$tmp" -mindepth 1 ! -name "$c.tso" -exec cp {} "$dossier/" \;
  rm -rf "$tmp"
  echo "REGENERATED $dossier: $(cd "$dossier" && ls | grep -vx "$c.tso" | tr '\n' ' ')"
done
echo "################################################################################"
echo "#  ${#cas[@]} REFERENCE CASES REWRITTEN. Review 'git diff --stat tests/reference'."
echo "################################################################################"

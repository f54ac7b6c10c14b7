#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The C++ code style (.clang-format), kept by clang-format. Without an
# option, checks: lists the files clang-format would change and exits 1 when
# there is one (CI). With --apply, formats them in place.
#   scripts/style.sh [--apply]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/paquets.sh
installe_manquants clang-format

mapfile -t fichiers < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = --apply ]; then
  clang-format -i --style=file "${fichiers[@]}"
  echo "style: ${#fichiers[@]} files formatted"
  exit 0
fi
# One clang-format for every file; it names each place to change.
mapfile -t a_changer < <(clang-format --style=file --dry-run "${fichiers[@]}" 2>&1 |
                          sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#a_changer[@]})); then
  printf '%s: not in the style of .clang-format\n' "${a_changer[@]}"
  echo "style: ${#a_changer[@]} files to format; scripts/style.sh --apply formats them" >&2
  exit 1
fi
echo "style: ${#fichiers[@]} files in the style of .clang-format"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence identifier at the top of every source file: the first line, or
# the second after a `#!` line. Without an option, lists the files lacking
# it and exits 1 when there is one (CI); with --apply, adds it to them.
#   scripts/spdx.sh [--apply]
set -euo pipefail
cd "$(dirname "$0")/.."
ligne="SPDX-License-Identifier: GPL-3.0-or-later"

# The sources: C++, Python, shell, CMake; tracked or new (not ignored).
sources() {
  git ls-files --cached --others --exclude-standard -- \
    '*.cpp' '*.h' '*.py' '*.pyi' '*.sh' '*.cmake' '*.cmake.in' 'CMakeLists.txt' '*/CMakeLists.txt' \
    '.ci/run' 'tools/sweep/tessara-sweep' | sort -u
}

commentaire() {
  case "$1" in
    *.cpp|*.h) echo "// $ligne" ;;
    *) echo "# $ligne" ;;
  esac
}

a_l_identifiant() {
  if head -n 1 "$1" | grep -q '^#!'; then
    sed -n 2p "$1" | grep -q "$ligne"
  else
    head -n 1 "$1" | grep -q "$ligne"
  fi
}

manquants=()
while IFS= read -r f; do
  [ -f "$f" ] || continue
  a_l_identifiant "$f" || manquants+=("$f")
done < <(sources)

if [ "${1:-}" = --apply ]; then
  for f in "${manquants[@]}"; do
    c=$(commentaire "$f")
    if [ ! -s "$f" ]; then
      echo "$c" > "$f"
    elif head -n 1 "$f" | grep -q '^#!'; then
      sed -i "1a\\$c" "$f"
    else
      sed -i "1i\\$c" "$f"
    fi
  done
  echo "spdx: ${#manquants[@]} files given the identifier"
  exit 0
fi

if ((${#manquants[@]})); then
  printf '%s\n' "${manquants[@]}" | sed 's/$/: no SPDX-License-Identifier line at the top/'
  echo "spdx: ${#manquants[@]} files lack it; scripts/spdx.sh --apply adds it" >&2
  exit 1
fi
echo "spdx: every source file has its identifier"

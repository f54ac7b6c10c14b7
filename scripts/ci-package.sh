#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI, after scripts/test.sh: the build without the window (for cluster nodes
# without Qt) built and tested, then the Debian package of each build
# installed with apt-get and run from an empty directory.
#   scripts/ci-package.sh     (needs root or sudo: it installs and removes the package)
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
source scripts/paquets.sh
installe_manquants man-db
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Builds the package of a build directory and prints its path.
paquet() {
  (cd "$1" && rm -f tessara_*.deb && cpack -G DEB > cpack.log 2>&1) || { cat "$1/cpack.log"; exit 1; }
  ls "$racine/$1"/tessara_*.deb
}

# Installs a package, runs an example with the installed tessara (and, when
# the package has it, exports the curves with the installed traceur), then
# removes the package again.
essaie() {
  local deb=$1 avec_traceur=$2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" > /dev/null
  local vide
  vide=$(mktemp -d)
  (
    cd "$vide"
    cp /usr/share/doc/tessara/examples/optimiseur_bits.tso .
    touch tessara.mem
    /usr/bin/tessara --version
    /usr/bin/tessara optimiseur_bits.tso > /dev/null
    test "$(wc -l < optimiseur_bits.tsd)" -gt 1
    test "$(wc -l < tessara.mem)" -eq 1
    test -f /usr/share/doc/tessara/README.md
    test -f /usr/share/doc/tessara/copyright
    # The manual pages, read from the package as man reads them (a minimal
    # system may be set to leave /usr/share/man out when installing).
    dpkg-deb -x "$deb" paquet
    man -l paquet/usr/share/man/man1/tessara.1.gz 2> /dev/null | grep -q -- --scenario-module
    man -l paquet/usr/share/man/man1/tessara-sweep.1.gz 2> /dev/null | grep -q "Submit every run"
    # The Python module, from the system's python3, outside any build tree.
    /usr/bin/python3 -c "
import tessara
s = tessara.Simulation('optimiseur_bits.tso', seed=5)
assert s.step(3) is tessara.State.RUNNING and s.year == 3
assert s.curves().values.shape[0] == 3, s.curves()
assert tessara.read_curves('optimiseur_bits.tsd').columns[0] == 'year'
"
    # A scenario module built against the installed package, as a user
    # builds one, and run: scenario 6 written again, under number 106.
    cmake -S /usr/share/doc/tessara/examples/scenarios/gene_favorable -B module > /dev/null
    cmake --build module > /dev/null
    sed 's/^scenario 6$/scenario 106/; s/^nb_periodes_de_vie .*/nb_periodes_de_vie 10/' \
      /usr/share/doc/tessara/examples/scenario6_favorable.tso > favorable.tso
    /usr/bin/tessara --scenario-module module/libgene_favorable.so favorable.tso > /dev/null
    test "$(wc -l < favorable.tsd)" -gt 1
    if [ "$avec_traceur" = oui ]; then
      env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/traceur --export courbes.png optimiseur_bits.tsd 2> /dev/null
      test "$(head -c 4 courbes.png | tail -c 3)" = PNG
      man -l paquet/usr/share/man/man1/traceur.1.gz 2> /dev/null | grep -q -- --export
    else
      test ! -e /usr/bin/traceur
    fi
  )
  rm -rf "$vide"
  $sudo apt-get remove -y -qq tessara > /dev/null
  echo "tessara: $(basename "$deb") installs and runs"
}

# Without the window: no Qt at all, in the program or in the package.
scripts/setup.sh build-sans-fenetre -DTESSARA_GUI=OFF
# The experiment tool is Python beside the program, the same in both builds:
# its sweeps ran in the full build.
(cd build-sans-fenetre && ctest --output-on-failure -j 8 -LE sweep)
deb=$(paquet build-sans-fenetre)
depend=$(dpkg-deb -f "$deb" Depends)
echo "tessara (sans fenetre) depends on: $depend"
if grep -qi qt <<< "$depend"; then
  echo "tessara: the package of the build without the window depends on Qt" >&2
  exit 1
fi
essaie "$deb" non

# The full build, as scripts/test.sh left it.
scripts/setup.sh build
deb=$(paquet build)
depend=$(dpkg-deb -f "$deb" Depends)
echo "tessara depends on: $depend"
grep -q libqt6widgets6 <<< "$depend"
grep -q libqt6svg6 <<< "$depend"
essaie "$deb" oui

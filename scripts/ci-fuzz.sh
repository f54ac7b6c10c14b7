#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Robustness checks for CI, about 7 minutes on 2 cores:
#  1. the mutation test of parameter files through the sanitizer build
#     (scripts/mutation.sh, 300 mutants);
#  2. the libFuzzer harnesses built with Debian's clang, each run for a
#     minute from seed corpora made of the examples (and checkpoints of
#     short runs of them).
# Usage: scripts/ci-fuzz.sh [seconds per fuzzer (default 60)]
set -euo pipefail
cd "$(dirname "$0")/.."
racine="$PWD"
duree="${1:-60}"

# clang and its libFuzzer runtime (Debian ships it with clang's own libraries).
if ! command -v clang++ > /dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a > /dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang
fi

echo "== mutation test (sanitizer build)"
scripts/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSARA_SANITIZE=ON > /dev/null
scripts/mutation.sh build-asan 300

echo "== fuzzing, ${duree} s per harness"
mkdir -p build-fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_FUZZ=ON \
  -DTESSARA_SANITIZE=ON -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF > build-fuzz/cmake.log 2>&1 ||
  { cat build-fuzz/cmake.log; exit 1; }
cmake --build build-fuzz -j "$(nproc)" > build-fuzz/build.log 2>&1 || { tail -50 build-fuzz/build.log; exit 1; }

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
mkdir -p "$travail"/{graines_parametres,graines_lignes,graines_reprise,corpus_parametres,corpus_mise_en_place,corpus_lignes,corpus_reprise,run}
cp examples/*.tso "$travail/graines_parametres/"
# Curve files of a real run, and a few odd lines, for traceur's reader.
(cd "$travail/run" && sed 's/^nb_periodes_de_vie .*/nb_periodes_de_vie 40/' "$racine/examples/scenario3_echange.tso" > s.tso &&
  : > tessara.mem && "$racine/build-asan/src/tessara" s.tso > /dev/null && cp s.tsd "$travail/graines_lignes/")
# Checkpoints of two short runs, one of each mode, for the checkpoint reader.
(cd "$travail/run" && for e in scenario3_echange optimiseur_bits; do
   sed 's/^nb_periodes_de_vie .*/nb_periodes_de_vie 3/; s/^taille_max_population .*/taille_max_population 60/' \
     "$racine/examples/$e.tso" > "$e.tso" && "$racine/build-asan/src/tessara" --checkpoint-every 3 "$e.tso" > /dev/null &&
   cp "$e.chk" "$travail/graines_reprise/"; done)
printf '\x010\t5\t7\r\n1\t-6\t99999999999\n' > "$travail/graines_lignes/crlf"
printf '\x021 2 3 4 5 6 7 8 9 10\n3 x\n' > "$travail/graines_lignes/arret"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
total=0
fuzz() { # name, corpus, seeds, extra options
  local nom="$1" corpus="$2" graines="$3"
  shift 3
  echo "-- $nom"
  (cd "$travail/run" && "$racine/build-fuzz/fuzz/$nom" -max_total_time="$duree" -timeout=25 -rss_limit_mb=2560 \
    -print_final_stats=1 "$@" "$corpus" "$graines" > "$travail/$nom.out" 2> "$travail/$nom.log") ||
    { tail -60 "$travail/$nom.log"; echo "fuzzing: $nom found a fault"; exit 1; }
  local n
  n=$(grep -m1 'stat::number_of_executed_units' "$travail/$nom.log" | awk '{print $2}')
  echo "$nom: ${n:-?} executions, no fault"
  total=$((total + ${n:-0}))
}
fuzz fuzz_parametres "$travail/corpus_parametres" "$travail/graines_parametres"
fuzz fuzz_mise_en_place "$travail/corpus_mise_en_place" "$travail/graines_parametres"
fuzz fuzz_lignes_traceur "$travail/corpus_lignes" "$travail/graines_lignes"
fuzz fuzz_reprise "$travail/corpus_reprise" "$travail/graines_reprise"
echo "fuzzing: $total executions in all, no fault"

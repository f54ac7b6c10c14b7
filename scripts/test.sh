#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds and runs the whole test suite.
#   scripts/test.sh              optimised build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
  scripts/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSARA_SANITIZE=ON
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd build-asan
  fois=1
else
  scripts/setup.sh build
  cd build
  fois=3
fi
# More jobs than cores, each test up to three times (once under the
# sanitizers, four times slower): tests that share a file or a directory, or
# depend on timing, fail here rather than by chance in a later submission.
# The experiment tool's sweeps (one pytest run of real engines, each test in
# a directory of its own) run once, after.
touch Testing.debut
ctest --output-on-failure -j 8 --repeat until-fail:$fois -LE sweep
ctest --output-on-failure -L sweep
# No test writes where CTest runs them: each works in a directory of its own.
ecrits=$(find tests -newer Testing.debut \( -type f -o -type d \) ! -path 'tests/CMakeFiles*' ! -path tests)
rm -f Testing.debut
if [ -n "$ecrits" ]; then
  printf 'tests wrote into the directory CTest runs them from:\n%s\n' "$ecrits" >&2
  exit 1
fi

# Each test program once more as a whole, its tests in a random order: no
# test may depend on what ran before it (the seed replays a failing order).
# Leaks were checked above, one test per process as the programs run (one
# window each, kept until exit); here several windowed runs share a process,
# so only order dependence is looked for.
graine=$((RANDOM))
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
fi
for programme in tests/tests_*; do
  [ -x "$programme" ] || continue
  if ! "$programme" --gtest_shuffle --gtest_random_seed="$graine" > "$programme.melange.log" 2>&1; then
    grep -E '^\[  FAILED  \]|Failure' "$programme.melange.log" || tail -20 "$programme.melange.log"
    echo "$programme failed in the order of --gtest_shuffle --gtest_random_seed=$graine" >&2
    exit 1
  fi
done
echo "shuffled order (--gtest_random_seed=$graine): every test program passed"

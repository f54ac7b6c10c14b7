#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks (optimised, in build-bench/) and runs them.
# Extra arguments go to Google Benchmark, e.g. --benchmark_filter=Trie
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON -DTESSARA_GUI=OFF -DTESSARA_TESTS=OFF
build-bench/bench/bench_tessara "$@"

#!/usr/bin/env bash
# The experiment tool's tests on the real engines: installs GNU parallel,
# Slurm (with munge), pytest and matplotlib where missing, builds, and runs
# the sweep tests, which fail rather than skip when an engine is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(parallel slurm-wlm munge python3 python3-pytest python3-matplotlib)
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if ((${#manquants[@]})); then
  echo "tessara-sweep: installing ${manquants[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  # The packages' own services stay off: the Slurm test starts its own cluster.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi

scripts/setup.sh build
cd build
TESSARA_SWEEP_REQUIRE_ENGINES=1 ctest -L sweep --output-on-failure

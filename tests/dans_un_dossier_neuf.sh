#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a fresh temporary directory, removed after it, so that
# tests run side by side by CTest never write into the directory they are
# run from. The command's status is the script's.
#   tests/dans_un_dossier_neuf.sh COMMAND [ARGUMENT]...
set -u
dossier=$(mktemp -d "${TMPDIR:-/tmp}/tessara-test-XXXXXX") || exit 1
trap 'rm -rf "$dossier"' EXIT
cd "$dossier" || exit 1
"$@"

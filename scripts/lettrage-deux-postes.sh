#!/usr/bin/env bash
# Repeated check of two workstations lettering one account at the same time: the two-process case
# (dossier on the Jet stand-in, then on the private MariaDB) run N times in a row (20 by default)
# under the sanitizers, through ./test (which builds and starts the server). Each run must give
# every group a code of its own.
#   scripts/lettrage-deux-postes.sh [N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export GTEST_REPEAT="${1:-20}"
export GTEST_BREAK_ON_FAILURE=0
debut=$(date +%s)
./test 'Lettrage/LettrageDeuxPostes.*' -R '^test_accounting'
echo "Lettrage à deux postes : ${GTEST_REPEAT} passages de chaque cas en $(( $(date +%s) - debut )) s"

#!/usr/bin/env bash
# Repeated check of two workstations lettering one account at the same time: the two-process case
# (dossier on the Jet stand-in, then on the private MariaDB) run N times in a row (20 by default)
# under the sanitizers, through ./test (which builds and starts the server). Each run must give
# every group a code of its own; the passes of each case are counted at the end.
#   scripts/lettrage-deux-postes.sh [N]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export GTEST_REPEAT="${1:-20}"
journal="$(mktemp)"
trap 'rm -f "$journal"' EXIT
debut=$(date +%s)
statut=0
./test 'Lettrage/LettrageDeuxPostes.*' -R '^test_accounting_[0-9]+of' -V >"$journal" 2>&1 || statut=$?
grep -E '^\S*: \[  FAILED  \]|Which is' "$journal" | head -40 || true
for cas in Jet MariaDB; do
  ok=$(grep -cE "\[       OK \] Lettrage/LettrageDeuxPostes\.[A-Za-z]+/${cas} " "$journal" || true)
  echo "Lettrage à deux postes, ${cas} : ${ok} passages réussis sur ${GTEST_REPEAT}"
  [ "$ok" -eq "$GTEST_REPEAT" ] || statut=1
done
echo "Durée : $(( $(date +%s) - debut )) s"
exit $statut

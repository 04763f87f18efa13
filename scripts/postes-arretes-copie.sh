#!/usr/bin/env bash
# The repeated runs of the tables of the dossier and its online copy at the edges of a unit of work
# (CI runs each case once): a reversal killed at each step of its commit, a balance rebuild of a
# published dossier killed at each of its steps, a synchronisation run whose copy refuses its k-th
# row write, the send of a backlog of owed entries killed at an entry's copy commit or clearing; each on a dossier of the Jet stand-in and on one of a private MariaDB that the script
# starts, as ./test does. Each table is run ROUNDS times (20 by default), each round in a process of
# its own under the sanitizers of ./test's build; a round holds when every case of the table passes.
# Prints, per table, the rounds that held and the cases that failed; exits 1 when a round did not hold.
#   scripts/postes-arretes-copie.sh [TABLE...]   (after ./test has built build/test; TABLE: a gtest filter)
set -uo pipefail
rounds="${ROUNDS:-20}"
KWE_TMP_CAS=1 source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
tables=(
  "Arrets/ExtourneTuee.*"
  "Arrets/ReconstructionPubliee.*"
  "Refus/RefusDeLaCopie.*"
  "Arrets/ArriereDuesTue.*"
)
[ $# -gt 0 ] && tables=("$@")
statut=0
for filtre in "${tables[@]}"; do
  debut=$(date +%s)
  tenus=0
  : >"$tmp/echecs"
  for ((i = 1; i <= rounds; i++)); do
    # Bounded in time: a hang counts as a round that did not hold.
    if timeout 1800 "$binaire" --gtest_filter="$filtre" >"$tmp/sortie" 2>&1; then
      tenus=$((tenus + 1))
    else
      statut=1
      grep -E '^\[  FAILED  \] [A-Za-z]+/[A-Za-z]+\.' "$tmp/sortie" | grep -v ' tests\?, listed below' | sed 's/, where .*//' >>"$tmp/echecs" || true
      grep -q '^\[  FAILED  \]' "$tmp/sortie" || echo "[  FAILED  ] (no case named: the program ended or hung)" >>"$tmp/echecs"
    fi
  done
  cas=$("$binaire" --gtest_filter="$filtre" --gtest_list_tests | grep -c '^  ')
  printf '%-36s %2d cases: %3d of %d rounds held, %5d s\n' "$filtre" "$cas" "$tenus" "$rounds" $(( $(date +%s) - debut ))
  [ -s "$tmp/echecs" ] && sort "$tmp/echecs" | uniq -c | head -20
done
exit $statut

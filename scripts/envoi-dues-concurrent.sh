#!/usr/bin/env bash
# The repeated runs of the send of an owed entry racing another workstation's write of it (CI runs
# each case once): the send has read the entry's rows when another process letters one of its
# lines, reverses it or changes one of its lines; on a dossier of the Jet stand-in and on one of a
# private MariaDB that the script starts, as ./test does, the copy on the server. And the send of a
# backlog of owed entries while another process deletes half of them, on a dossier and copy the
# installation command made on that server (MariaDB_DossierInstalle): no transaction of either is
# ended by the server (deadlock, lock wait timed out). Each case is run ROUNDS times (20 by
# default), each round in a process of its own under the sanitizers of ./test's build; a round
# holds when the copy ends as the dossier, row by row, or the entry (or its balances) is still owed,
# and once what is owed is sent, the copy ends as the dossier.
# Prints, per case, the rounds that held, those that ended with the entry still owed, and the
# failures; exits 1 when a round did not hold.
#   scripts/envoi-dues-concurrent.sh [CASE...]   (after ./test has built build/test; CASE: Jet_Lettrage...)
set -uo pipefail
rounds="${ROUNDS:-20}"
KWE_TMP_CAS=1 source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
cas=(Jet_Lettrage Jet_Extourne Jet_Ligne MariaDB_Lettrage MariaDB_Extourne MariaDB_Ligne MariaDB_DossierInstalle)
[ $# -gt 0 ] && cas=("$@")
statut=0
for c in "${cas[@]}"; do
  debut=$(date +%s)
  tenus=0
  dues=0
  : >"$tmp/echecs"
  for ((i = 1; i <= rounds; i++)); do
    # Bounded in time: a hang counts as a round that did not hold.
    if timeout 900 "$binaire" --gtest_filter="Concurrence/EnvoiConcurrent.*/$c:Concurrence/EnvoiSuppressions.*/$c" >"$tmp/sortie" 2>&1; then
      tenus=$((tenus + 1))
    else
      statut=1
      grep -E 'Failure|Which is|échec' "$tmp/sortie" | head -6 >>"$tmp/echecs" || true
      grep -q '^\[  FAILED  \]' "$tmp/sortie" || echo "(no case named: the program ended or hung)" >>"$tmp/echecs"
    fi
    grep -q "still owed after the race" "$tmp/sortie" && dues=$((dues + 1))
  done
  printf '%-18s %2d of %d rounds held (%d with the entry or its balances still owed after the race), %5d s\n' "$c" "$tenus" "$rounds" "$dues" \
    $(( $(date +%s) - debut ))
  [ -s "$tmp/echecs" ] && sort "$tmp/echecs" | uniq -c | head -20
done
exit $statut

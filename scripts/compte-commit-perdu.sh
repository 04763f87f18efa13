#!/usr/bin/env bash
# The repeated runs of the account window's save whose COMMIT reply is lost (CI runs each case
# once): a creation, a renumbering and a modification on a dossier of a private MariaDB that the
# script starts, as ./test does, the COMMIT run and its reply cut, the session killed before it, or
# the server out of reach afterwards. Each case is run ROUNDS times (5 by default), each round in a
# process of its own under the sanitizers of ./test's build; a round holds when the save is
# reported saved and stored once.
# Prints, per case, the rounds that held and the failures; exits 1 when a round did not hold.
#   scripts/compte-commit-perdu.sh [CASE...]   (after ./test has built build/test; CASE: Creation...)
set -uo pipefail
rounds="${ROUNDS:-5}"
KWE_TMP_CAS=1 source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
mapfile -t cas < <("$binaire" --gtest_filter='CommitPerdu/CommitPerduCompte.*' --gtest_list_tests | sed -n 's/^  [^/]*\/\([^ ]*\).*/\1/p')
[ $# -gt 0 ] && cas=("$@")
statut=0
for c in "${cas[@]}"; do
  debut=$(date +%s)
  tenus=0
  : >"$tmp/echecs"
  for ((i = 1; i <= rounds; i++)); do
    # Bounded in time: a hang counts as a round that did not hold.
    if timeout 600 "$binaire" --gtest_filter="CommitPerdu/CommitPerduCompte.*/$c" >"$tmp/sortie" 2>&1; then
      tenus=$((tenus + 1))
    else
      statut=1
      grep -E 'Failure|Which is|échec' "$tmp/sortie" | head -6 >>"$tmp/echecs" || true
      grep -q '^\[  FAILED  \]' "$tmp/sortie" || echo "(no case named: the program ended or hung)" >>"$tmp/echecs"
    fi
  done
  printf '%-48s %2d of %d rounds held, %4d s\n' "$c" "$tenus" "$rounds" $(( $(date +%s) - debut ))
  [ -s "$tmp/echecs" ] && sort "$tmp/echecs" | uniq -c | head -20
done
exit $statut

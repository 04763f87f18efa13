#!/usr/bin/env bash
# Repeated check of the workstations on one dossier, on the Jet stand-in and on a private MariaDB
# the script starts, as ./test does:
# - stopped in the middle of an entry or of a take of the balance semaphore (SIGKILL after the
#   header, after a line, before and after the commit, between the semaphore's two rows, in a
#   rebuild, after a builder let go with its entry not validated);
# - posting at the same time: two and three workstations through the direct builder (with and
#   without its balance worker) and the memory builder; the same with one of three killed at a
#   random moment; a lettering and a rebuild running while two others post.
# The tables run N times (20 by default) in one process of the sanitizer build. A round holds when
# every case passed in it (entries whole or absent, every entry a workstation was told is stored
# there once, the balance equal to the lines account by account, no server's own text shown, the
# next workstation neither refused nor held back). Prints the rounds that held, the passes of each
# case, and the failures' messages; exits 1 when a round failed.
#   scripts/postes-arretes-ecriture.sh [N] [FILTRE]   (after ./test has built build/test)
#   e.g. scripts/postes-arretes-ecriture.sh 20 'Concurrents/PostesConcurrents.*MariaDB'
set -uo pipefail
tours="${1:-20}"
filtre="${2:-Arrets/PostesArretesEcriture.*:Concurrents/PostesConcurrents.*}"
KWE_TMP_CAS=1 source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
debut=$(date +%s)
timeout $((600 * tours)) "$binaire" --gtest_filter="$filtre" --gtest_repeat="$tours" >"$tmp/sortie" 2>&1
statut=$?
# One block of results per round: a round holds when it ran cases and none failed.
awk -v tours="$tours" '
  /^Repeating all tests \(iteration [0-9]+\)/ { tour++ }
  /^\[       OK \] / { ok[tour]++; nom = $4; passes[nom]++ }
  /^\[  FAILED  \] .*\(/ { ko[tour]++; nom = $4; passes[nom] += 0 }
  END {
    tenus = 0
    for (t = 1; t <= tours; t++) if (ok[t] > 0 && ko[t] == 0) tenus++
    printf "Tours tenus : %d sur %d\n", tenus, tours
    for (n in passes) printf "  %-100s %d/%d\n", n, passes[n], tours | "sort"
    close("sort")
  }' "$tmp/sortie"
if grep -q -E '^\[  FAILED  \]' "$tmp/sortie"; then
  statut=1
  grep -h -E -A3 'Failure$|runtime error|ERROR: AddressSanitizer' "$tmp/sortie" | head -60
fi
echo "Postes tués au hasard : $(grep -c '^Poste tué : ' "$tmp/sortie")"
echo "Durée : $(( $(date +%s) - debut )) s"
exit $statut

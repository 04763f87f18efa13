#!/usr/bin/env bash
# The repeated runs of the balance's shared-data cases (CI runs each once): three processes on one
# dossier file (one rebuilding, two posting; the dossier alone, then published with its online copy
# on a private MariaDB the script starts, as ./test does), a rebuild killed at each of its steps, synchroniser
# runs in their own threads while the main thread enters the next entry, a run in its thread while
# the main thread posts twenty direct entries, the review visas in their thread while the main
# thread moves the balance, the synchroniser's balance motifs, and the direct builder's worker
# applying 200 movements while the main thread rolls back transactions, and the workstations
# posting at the same time (two and three processes on a dossier file and on a MariaDB dossier,
# through the direct builder with and without its balance worker and the memory builder, one of
# them killed, a lettering and a rebuild beside them), KWE_ECRITURES_PAR_POSTE entries each (40 by
# default): every entry whole once, the balance equal to the lines, PAR_RECALCULER_BALANCE "N" and
# no entry refused to a workstation (but while a rebuild holds the balance); each case 20 times
# (REPETITIONS to change it), in the sanitizer build of ./test. CHARGEURS=N starts N processes
# that only spin for the whole run (a loaded machine); the load average is printed per case.
# Prints, per case, the runs that passed and failed and the time taken; exits 1 when one failed.
#   [CHARGEURS=8] scripts/stress-balance.sh [FILTRE...]   (after ./test has built build/test; FILTRE: some cases only)
set -uo pipefail
repetitions="${REPETITIONS:-20}"
export KWE_ECRITURES_PAR_POSTE="${KWE_ECRITURES_PAR_POSTE:-40}"
source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
# The spinning processes, stopped by their own process ids whatever happens.
chargeurs=()
for ((i = 0; i < ${CHARGEURS:-0}; i++)); do
  ( while :; do :; done ) &
  chargeurs+=($!)
done
trap 'for pid in "${chargeurs[@]}"; do kill "$pid" 2>/dev/null; done; kwe_mariadb_stop; [ -z "${KWE_MARIADB_PORT:-}" ] || rm -f /tmp/kwe-schema-"$KWE_MARIADB_PORT"-*.lock; rm -rf "$tmp"' EXIT
cas=(
  "Postes/GenererEcritureTroisPostes.*/SurLeFichier"
  "Postes/GenererEcritureTroisPostes.*/AvecLaCopieEnLigne"
  "Etapes/CreerBalanceTuee.*"
  "SynchroEcritureLocale.RunsEnThreadPendantLaSaisieSuivanteTotauxExacts"
  "Issues/SynchroPendantLaSaisie.*"
  "Cas/VisasPendantLaBalance.*"
  "Motifs/SynchroMotifsBalance.*"
  "GenererEcriture.AnnulationSurLeThreadPrincipalPendantLeTravailleur"
  "Concurrents/PostesConcurrents.*_MariaDB"
  "Concurrents/PostesConcurrents.*_Jet"
)
[ $# -gt 0 ] && cas=("$@")
statut=0
for filtre in "${cas[@]}"; do
  debut=$(date +%s)
  charge_avant=$(cut -d' ' -f1 /proc/loadavg)
  # Each repetition in a process of its own, bounded in time: a fault or a hang counts as a failure.
  reussis=0; echecs=0
  for ((i = 1; i <= repetitions; i++)); do
    if timeout 600 "$binaire" --gtest_filter="$filtre" >"$tmp/sortie" 2>&1; then
      reussis=$((reussis + 1))
    else
      echecs=$((echecs + 1))
      cp "$tmp/sortie" "$tmp/echec-$echecs"
      statut=1
    fi
  done
  printf '%-70s %3d passed, %3d failed, %4d s, load %s -> %s\n' "$filtre" "$reussis" "$echecs" $(( $(date +%s) - debut )) \
    "$charge_avant" "$(cut -d' ' -f1 /proc/loadavg)"
  if ((echecs > 0)); then
    grep -h -E "Failure|FAILED|ERROR|runtime error|échec" "$tmp"/echec-* | sort | uniq -c | head -20
    rm -f "$tmp"/echec-*
  fi
done
exit $statut

#!/usr/bin/env bash
# ThreadSanitizer on the cases where threads of the program work on the dossier while the main
# thread writes it (outside CI): a Release tree build/tsan compiled with -fsanitize=thread (the data
# layer's thread-owner checks built in), its accounting and data test programs, then the cases: the
# synchronisation run in its thread while the main thread posts direct entries and types the next
# one, the review visas in their thread while the main thread moves the balance, the runs in threads
# during the next entry, a run bound on the main thread before its thread starts, the main thread's
# writers waiting for a run's turn (the split window's save among them), the balance worker with and
# without the online copy (on a MySQL server and behind the remote data service), the run that
# binds from the values read on the main thread (and fails in words when it could only ask the
# user), the main thread's wait for a run's end behind the waiting window, and the owner checks
# themselves (FILTRE: other cases). The cases that start a second process (another workstation)
# are left out: ThreadSanitizer's runtime stops on a fork beside threads. Each report goes to
# build/tsan/rapports; the script prints them and exits 1 when there is one.
#   scripts/tsan-fils.sh [FILTRE]
set -euo pipefail
KWE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$KWE_ROOT"
source scripts/setup.sh
BUILD="$KWE_ROOT/build/tsan"
filtre="${1:-Issues/SynchroPendantLaSaisie.*:Cas/VisasPendantLaBalance.*:SynchroEcritureLocale.RunsEnThreadPendantLaSaisieSuivanteTotauxExacts:SynchroEcritureLocale.EcritureSuivanteConstruitePendantLeRun:SynchroEcritureLocale.RunEnThreadLieSaBaseSurLeThreadPrincipal:Ecrivains/EcrivainsPendantUnRun.*:EcrivainsDuDossier.*:Tenants/FinDeRunAttendue.*/RunDeCePoste:GenererEcritureEnLigne.TravailleurEtLignesEnLigneSansPerte:GenererEcritureEnLigne.TravailleurSurUneCopieDuServiceDeDonnees:SynchroEcritureLocale.RunSurLeServiceDeDonneesSansIdentifiantEchoueEnMots:SaisieAnaPendantUnRun.*:GenererEcriture.TravailleurDonneLaMemeBalance:Cas/FilProprietaire.*-EcrivainsDuDossier.RunQuiAbandonneSonAttenteLeDitEnMots}"
kwe_preparer_dossier "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKWE_CONTROLE_FILS=ON -DKWE_LIEN_REDUIT=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g1 -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_CXX_COMPILER="$KWE_COMPILATEUR" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" -j "$KWE_JOBS" --target test_accounting test_data
rapports="$BUILD/rapports"
rm -rf "$rapports"
mkdir -p "$rapports"
export QT_QPA_PLATFORM=offscreen
# A private MariaDB server, as ./test starts one: the online copy's cases (on the server, and
# behind the data service over a schema of it) run instead of skipping.
source scripts/mariadb-test.sh
trap 'kwe_mariadb_stop; [ -z "${KWE_MARIADB_PORT:-}" ] || rm -f /tmp/kwe-schema-"$KWE_MARIADB_PORT"-*.lock' EXIT
trap 'exit 130' INT TERM
kwe_mariadb_start "$BUILD/mariadb"
export KWE_SERVEURS_REQUIS=1
# Qt and the system libraries are not built with -fsanitize=thread: their locks (futexes) are
# invisible to ThreadSanitizer, so the allocations, frees and copies they make for their own threads
# (the thread pool of the progress window's painting) would show as races between the main thread
# and the pool. Their calls into the sanitizer's interceptors are ignored; every access of the
# program's own code is still checked.
export TSAN_OPTIONS="log_path=$rapports/tsan second_deadlock_stack=1 history_size=4 ignore_noninstrumented_modules=1"
statut=0
for binaire in "$BUILD/tests/accounting/test_accounting" "$BUILD/tests/data/test_data"; do
  timeout 1800 "$binaire" --gtest_filter="$filtre" || statut=1
done
if compgen -G "$rapports/tsan.*" >/dev/null; then
  cat "$rapports"/tsan.*
  echo "ThreadSanitizer: $(grep -h -c '^WARNING: ThreadSanitizer' "$rapports"/tsan.* | paste -sd+ | bc) report(s) in $rapports"
  statut=1
else
  echo "ThreadSanitizer: no report"
fi
exit $statut

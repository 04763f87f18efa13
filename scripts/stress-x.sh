#!/usr/bin/env bash
# The X suites (the CTest tests "..._X": the windows driven with keys and mouse on a private X
# server) run again and again on a loaded machine: processes that only spin bring the load average
# to CHARGE at least (up to CHARGE of them, fewer when others already load the machine), then
# ./test runs the X tests TOURS times in a row, each round with its own MariaDB and X servers. Prints one line per round (result, time, load average before and after)
# and exits non-zero when a round failed; the failed rounds' logs stay in build/stress-x/.
#   KWE_JOBS=3 scripts/stress-x.sh [TOURS [CHARGE [FILTRE]]]     (default 10 rounds, load 30)
# FILTRE is ./test's GoogleTest filter (default: every case of the X suites). Run by hand, not by CI.
set -euo pipefail
KWE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$KWE_ROOT"
tours="${1:-10}"
charge="${2:-30}"
filtre="${3:-*}"
journaux="$KWE_ROOT/build/stress-x"
mkdir -p "$journaux"

charge_moyenne() { cut -d' ' -f1 /proc/loadavg; }

# The processes that load the machine, stopped by their own process ids whatever happens.
chargeurs=()
arreter_chargeurs() {
  local pid
  for pid in "${chargeurs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${chargeurs[@]}"; do wait "$pid" 2>/dev/null || true; done
  chargeurs=()
}
trap arreter_chargeurs EXIT
trap 'exit 130' INT TERM

# The tree is built first, without the load: the rounds measure the tests, not the compiler (nor
# the build's checks of a tree up to date, which under such a load take minutes).
KWE_JOBS="${KWE_JOBS:-3}" ./test 'AucunCas.Aucun' -R '_X$' >"$journaux/construction.log" 2>&1 || {
  tail -30 "$journaux/construction.log"
  exit 1
}

# Spinning processes until the load average reaches CHARGE: on a machine that others already load,
# only what it lacks (a spinner adds one to the load). The one-minute load average follows them
# within a minute or so; before each round it is topped up again when the others' load fell.
completer_charge() {
  local manque attente
  manque=$(awk -v c="$(charge_moyenne)" -v m="$charge" -v n="${#chargeurs[@]}" \
    'BEGIN { k = int(m - c + 0.999); if (k > m - n) k = m - n; print (k > 0 ? k : 0) }')
  for ((i = 0; i < manque; i++)); do
    ( while :; do :; done ) &
    chargeurs+=($!)
  done
  for ((attente = 0; attente < 90; attente++)); do
    awk -v c="$(charge_moyenne)" -v m="$charge" 'BEGIN { exit !(c >= m) }' && break
    sleep 1
  done
}
completer_charge
echo "Load average $(charge_moyenne) with ${#chargeurs[@]} spinning processes of ours; $tours rounds of the X suites (filter \"$filtre\")"

echecs=0
for ((tour = 1; tour <= tours; tour++)); do
  completer_charge
  avant=$(charge_moyenne)
  debut=$(date +%s)
  journal="$journaux/tour-$tour.log"
  statut=ok
  KWE_SANS_CONSTRUCTION=1 KWE_JOBS="${KWE_JOBS:-3}" ./test "$filtre" -R '_X$' >"$journal" 2>&1 || statut=ÉCHEC
  duree=$(( $(date +%s) - debut ))
  cas=$(awk '/^X cases run: [0-9]+$/ { n = $4 } END { print n + 0 }' "$journal")
  printf 'Round %2d: %-5s %4d s, %3d X cases, load %s -> %s (%d spinners of ours)\n' "$tour" "$statut" "$duree" "$cas" "$avant" \
    "$(charge_moyenne)" "${#chargeurs[@]}"
  if [ "$statut" != ok ]; then
    echecs=$((echecs + 1))
    grep -a -E '^\[  FAILED  \] .*\(' "$journal" | sort -u | head -20 || true
  else
    rm -f "$journal"
  fi
done
echo "$((tours - echecs)) of $tours rounds passed."
[ "$echecs" -eq 0 ]

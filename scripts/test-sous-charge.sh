#!/usr/bin/env bash
# ./test on a busy machine: SPINNERS processes that only spin (8 by default, one per core of the
# machine the suite is measured on) load the machine while ./test runs beside them with the given
# arguments; they are stopped by their own process ids when it ends, whatever happens. The load
# average is noted every ten seconds. Prints the run's time, the load average seen (lowest, mean,
# highest of the one-minute figure, and the spinners' share of it) and ./test's own summary
# (entries passed, X cases run); exits with ./test's status. Run by hand, not by CI.
#   KWE_JOBS=8 scripts/test-sous-charge.sh [--spinners=N] [./test arguments ...]
set -euo pipefail
KWE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$KWE_ROOT"
spinners=8
case "${1:-}" in
  --spinners=*)
    spinners="${1#--spinners=}"; shift
    [[ "$spinners" =~ ^[0-9]+$ ]] || { echo "--spinners=N: N is a number of processes" >&2; exit 2; } ;;
esac
journaux="$KWE_ROOT/build/test-sous-charge"
mkdir -p "$journaux"
charges="$journaux/charges.txt"
journal="$journaux/test.log"
: >"$charges"

# The spinners and the sampler, stopped by their own process ids.
enfants=()
arreter() {
  local pid
  for pid in "${enfants[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${enfants[@]}"; do wait "$pid" 2>/dev/null || true; done
  enfants=()
}
trap arreter EXIT
trap 'exit 130' INT TERM

avant=$(cut -d' ' -f1 /proc/loadavg)
for ((i = 0; i < spinners; i++)); do
  ( while :; do :; done ) &
  enfants+=($!)
done
( while :; do cut -d' ' -f1 /proc/loadavg >>"$charges"; sleep 10; done ) &
enfants+=($!)

echo "Load average $avant before; $spinners spinning processes started; ./test $* (its output in $journal)"
debut=$(date +%s)
statut=0
./test "$@" >"$journal" 2>&1 || statut=$?
duree=$(( $(date +%s) - debut ))
arreter

awk -v s="$spinners" '{ n++; t += $1; if (n == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
     END { if (n) printf "Load average over the run (one-minute figure, %d samples): lowest %.1f, mean %.1f, highest %.1f (%d of it our spinners)\n", n, lo, t / n, hi, s }' "$charges"
printf 'Run: %d min %02d s, status %d\n' $((duree / 60)) $((duree % 60)) "$statut"
# ./test's own summary: its build and test times, CTest's count, the X cases, the failures.
grep -a -E '^(Build|Tests): [0-9]+ s$|tests passed|^X cases run|^Screenshots not made' "$journal" || true
[ "$statut" -eq 0 ] || sed -n '/^=== Cas en échec ===/,$p' "$journal" | head -60
exit "$statut"

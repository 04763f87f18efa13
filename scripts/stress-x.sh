#!/usr/bin/env bash
# The X suites (the CTest tests "..._X": the windows driven with keys and mouse on a private X
# server) run again and again on a loaded machine: processes that only spin bring the load average
# to CHARGE at least (up to CHARGE of them, fewer when others already load the machine), then
# ./test runs the X tests TOURS times in a row, each round with its own MariaDB and X servers.
# With --ensemble the TOURS rounds run at the same time instead (--ensemble=N: N at most at once,
# the next one starting when one ends, for a machine whose memory does not hold them all): each
# round has its own X server, MariaDB server (data in memory when there is room, as ./test does)
# and temporary folder, and runs the X test programs one after another with the environment and
# the time-out of their CTest entries, while the spinners keep the load average topped up to
# CHARGE. Either way: one line per round (result, time, X cases run, load average before and
# after), non-zero exit when a round failed, the failed rounds' logs left in build/stress-x/.
# The rounds run the tree as ./test last built it (build/test), so that the script can start beside
# other work; --construire builds it first (./test's build, without the load).
#   KWE_JOBS=3 scripts/stress-x.sh [--construire] [--ensemble[=N]] [TOURS [CHARGE [FILTRE]]]
#                                                     (default 10 rounds, load 30)
# FILTRE is ./test's GoogleTest filter (default: every case of the X suites). Run by hand, not by CI.
set -euo pipefail
KWE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$KWE_ROOT"
# The sanitizers' options of ./test, which the rounds side by side give each program.
source scripts/sanitizers-test.sh
construire=""
if [ "${1:-}" = --construire ]; then
  construire=1
  shift
fi
ensemble=""
case "${1:-}" in
  --ensemble) ensemble=0; shift ;;
  --ensemble=*)
    ensemble="${1#--ensemble=}"; shift
    [[ "$ensemble" =~ ^[1-9][0-9]*$ ]] || { echo "--ensemble=N: N is a number of rounds" >&2; exit 2; } ;;
esac
tours="${1:-10}"
charge="${2:-30}"
filtre="${3:-*}"
journaux="$KWE_ROOT/build/stress-x"
mkdir -p "$journaux"
BUILD="$KWE_ROOT/build/test"

charge_moyenne() { cut -d' ' -f1 /proc/loadavg; }

# The processes that load the machine, stopped by their own process ids whatever happens.
chargeurs=()
arreter_chargeurs() {
  local pid
  for pid in "${chargeurs[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${chargeurs[@]}"; do wait "$pid" 2>/dev/null || true; done
  chargeurs=()
}
# The rounds running side by side, each stopped by its own process id (it then stops its servers).
tours_en_cours=()
arreter_tours() {
  local pid
  for pid in "${tours_en_cours[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${tours_en_cours[@]}"; do wait "$pid" 2>/dev/null || true; done
  tours_en_cours=()
}
trap 'arreter_tours; arreter_chargeurs; rm -f "$journaux/chargeurs" "$journaux/programmes-x.tsv"' EXIT
trap 'exit 130' INT TERM

# The rounds measure the tests, not the compiler (nor the build's checks of a tree up to date, which
# under such a load take minutes): the tree is built before, without the load, here on demand.
if [ -n "$construire" ]; then
  KWE_JOBS="${KWE_JOBS:-3}" ./test 'AucunCas.Aucun' -R '_X$' >"$journaux/construction.log" 2>&1 || {
    tail -30 "$journaux/construction.log"
    exit 1
  }
elif [ ! -f "$BUILD/build.ninja" ] || ! ctest --test-dir "$BUILD" -R '_X$' -N 2>/dev/null | grep '_X$' >/dev/null; then
  echo "build/test holds no built X test: run ./test first, or give --construire" >&2
  exit 2
fi

# Spinning processes until the load average reaches CHARGE: on a machine that others already load,
# only what it lacks (a spinner adds one to the load), never more than CHARGE of them. The
# one-minute load average follows them within a minute or so (from a load that is still falling,
# it asks for more later): it is topped up every fifteen seconds until it holds, for five minutes
# at most, and before each round again when the others' load fell.
ajouter_chargeurs() {
  local manque i
  manque=$(awk -v c="$(charge_moyenne)" -v m="$charge" -v n="${#chargeurs[@]}" \
    'BEGIN { k = int(m - c + 0.999); if (k > m - n) k = m - n; print (k > 0 ? k : 0) }')
  for ((i = 0; i < manque; i++)); do
    ( while :; do :; done ) &
    chargeurs+=($!)
  done
}
completer_charge() {
  local attente
  for ((attente = 0; attente < 300; attente++)); do
    ((attente % 15)) || ajouter_chargeurs
    awk -v c="$(charge_moyenne)" -v m="$charge" 'BEGIN { exit !(c >= m) }' && break
    sleep 1
  done
}

ligne_tour() { # TOUR STATUT DUREE CAS CAPTURES AVANT [CHARGEURS]
  printf 'Round %2d: %-5s %4d s, %3d X cases (%d screenshots not made in time), load %s -> %s (%d spinners of ours)\n' \
    "$1" "$2" "$3" "$4" "$5" "$6" "$(charge_moyenne)" "${7:-${#chargeurs[@]}}"
}
cas_x() { awk '/^X cases run: [0-9]+$/ { n += $4 } END { print n + 0 }' "$@"; }
# The screenshots given up in a round side by side (a record of their case; the case went on).
captures_manquees() { grep -a -c '^Screenshot not made in time: ' "$1" || true; }

if [ -z "$ensemble" ]; then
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
    ligne_tour "$tour" "$statut" "$duree" "$(awk '/^X cases run: [0-9]+$/ { n = $4 } END { print n + 0 }' "$journal")" \
      "$(awk '/^Screenshots not made in time: [0-9]+/ { n = $6 } END { print n + 0 }' "$journal")" "$avant"
    if [ "$statut" != ok ]; then
      echecs=$((echecs + 1))
      grep -a -E '^\[  FAILED  \] .*\(' "$journal" | sort -u | head -20 || true
    else
      rm -f "$journal"
    fi
  done
  echo "$((tours - echecs)) of $tours rounds passed."
  [ "$echecs" -eq 0 ]
  exit
fi

# --- Rounds side by side ---
# The X tests as CTest runs them: name, time-out, folder, environment and command, one per line.
programmes="$journaux/programmes-x.tsv"
# (ctest also lists the fixtures these tests require: only the X tests are kept.)
ctest --test-dir "$BUILD" -R '_X$' --show-only=json-v1 | jq -r '.tests[] | select(.name | endswith("_X")) |
  [.name,
   ((.properties // []) | map(select(.name == "TIMEOUT") | .value) | first // 1500),
   ((.properties // []) | map(select(.name == "WORKING_DIRECTORY") | .value) | first // "."),
   ((.properties // []) | map(select(.name == "ENVIRONMENT") | .value) | first // [] | join("\u001f")),
   (.command | join("\u001f"))] | @tsv' >"$programmes"
[ -s "$programmes" ] || { echo "No X test in $BUILD" >&2; exit 1; }

# One round: its own servers and folders, the X test programs one after another; its line at the
# end. Its servers and folders go whatever happens (a TERM from the script stops the program
# running, then the round).
tour_ensemble() {
  # What the round's end needs are globals of the round's own process: its EXIT trap runs after
  # this function has returned.
  tmp="" donnees="" enfant=""
  local tour=$1 dossier="$journaux/tour-$1" avant debut statut=ok nom delai repertoire env_ctest commande journal
  avant=$(charge_moyenne)
  debut=$(date +%s)
  rm -rf "$dossier"
  mkdir -p "$dossier"
  journal="$dossier/tour.log"
  # shellcheck source=scripts/mariadb-test.sh
  source scripts/mariadb-test.sh
  # shellcheck source=scripts/xvfb-test.sh
  source scripts/xvfb-test.sh
  trap '[ -z "$enfant" ] || { kill -TERM "$enfant" 2>/dev/null; wait "$enfant" 2>/dev/null; }
        kwe_xvfb_stop >/dev/null; kwe_mariadb_stop
        [ -z "${KWE_MARIADB_PORT:-}" ] || rm -f /tmp/kwe-schema-"$KWE_MARIADB_PORT"-*.lock /tmp/kwe-prod_commun-"$KWE_MARIADB_PORT".lock
        [ -z "$tmp" ] || rm -rf "$tmp"; [ -z "$donnees" ] || rm -rf "$donnees"' EXIT
  trap 'exit 143' TERM
  # In memory as ./test does when there is room (the other rounds' files included).
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4194304 ]; then
    tmp=$(mktemp -d /dev/shm/kwe-stress-x.XXXXXX)
    donnees=$(mktemp -d /dev/shm/kwe-stress-x-mariadb.XXXXXX)
  else
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/kwe-stress-x.XXXXXX")
  fi
  chmod 1777 "$tmp"
  {
    kwe_mariadb_start "$dossier/mariadb" ${donnees:+"$donnees/data"} && kwe_xvfb_start "$dossier/xvfb"
  } >>"$journal" 2>&1 || statut=ÉCHEC
  if [ "$statut" = ok ]; then
    mkdir -p "$dossier/releve-descriptions" "$dossier/runtime"
    chmod 700 "$dossier/runtime"
    while IFS=$'\t' read -r nom delai repertoire env_ctest commande; do
      local envs=() args=()
      [ -z "$env_ctest" ] || IFS=$'\x1f' read -r -a envs <<<"$env_ctest"
      IFS=$'\x1f' read -r -a args <<<"$commande"
      echo "=== $nom (time-out $delai s)" >>"$journal"
      # What ./test exports, then the CTest entry's environment (which may set its own sanitizer
      # options), then what is this round's own.
      env --chdir="$repertoire" KWE_SERVEURS_REQUIS=1 ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
        GTEST_FILTER="$filtre" \
        "${envs[@]}" TMPDIR="$tmp" KWE_RELEVE_DESCRIPTIONS="$dossier/releve-descriptions" XDG_RUNTIME_DIR="$dossier/runtime" \
        KWE_TEST_OUTPUT_DIR="$dossier/test-output/${nom%_X}" \
        timeout -k 30 "$delai" "${args[@]}" >>"$journal" 2>&1 </dev/null &
      enfant=$!
      local rc=0
      wait "$enfant" || rc=$?
      enfant=""
      if [ "$rc" -ne 0 ]; then
        statut=ÉCHEC
        [ "$rc" -ne 124 ] || echo "*** $nom: time-out ($delai s)" >>"$journal"
        echo "*** $nom: code $rc" >>"$journal"
      fi
    done <"$programmes"
  fi
  # The spinners' count is the script's, which a round reads from the file it keeps up to date.
  ligne_tour "$tour" "$statut" "$(( $(date +%s) - debut ))" "$(cas_x "$journal")" "$(captures_manquees "$journal")" "$avant" \
    "$(cat "$journaux/chargeurs" 2>/dev/null || echo 0)"
  if [ "$statut" != ok ]; then
    grep -a -E '^\[  FAILED  \] .*\(|^\*\*\* ' "$journal" | sort -u | sed "s/^/  round $tour: /" | head -20 || true
    return 1
  fi
  rm -rf "$dossier"
}

memoire_disponible() { awk '/^MemAvailable:/ { print $2 }' /proc/meminfo; }
memoire_totale=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
disponible_min=$(memoire_disponible)
par_lot=$(( ensemble > 0 && ensemble < tours ? ensemble : tours ))
completer_charge
echo "${#chargeurs[@]}" >"$journaux/chargeurs"
echo "Load average $(charge_moyenne) with ${#chargeurs[@]} spinning processes of ours; $tours rounds of the X suites side by side, $par_lot at most at once (filter \"$filtre\"; $(cut -f1 "$programmes" | paste -sd' '))"
debut_ensemble=$(date +%s)
echecs=0
lances=0
while [ "$lances" -lt "$tours" ] || [ "${#tours_en_cours[@]}" -gt 0 ]; do
  while [ "$lances" -lt "$tours" ] && [ "${#tours_en_cours[@]}" -lt "$par_lot" ]; do
    lances=$((lances + 1))
    ( set +e; tour_ensemble "$lances" ) &
    tours_en_cours+=($!)
  done
  # Every few seconds: the memory in use noted, the load topped up, the rounds that ended counted.
  sleep 5
  d=$(memoire_disponible)
  [ "$d" -ge "$disponible_min" ] || disponible_min=$d
  ajouter_chargeurs
  echo "${#chargeurs[@]}" >"$journaux/chargeurs"
  restants=()
  for pid in "${tours_en_cours[@]}"; do
    # A round that ended is a zombie until it is waited for.
    if [ -r "/proc/$pid/stat" ] && ! awk '{ exit ($3 == "Z") ? 0 : 1 }' "/proc/$pid/stat" 2>/dev/null; then
      restants+=("$pid")
    else
      wait "$pid" || echecs=$((echecs + 1))
    fi
  done
  tours_en_cours=("${restants[@]}")
done
printf '%d of %d rounds passed; %d s in all; memory in use at most %.1f GB of %.1f GB; load average %s.\n' \
  "$((tours - echecs))" "$tours" "$(( $(date +%s) - debut_ensemble ))" \
  "$(awk -v t="$memoire_totale" -v d="$disponible_min" 'BEGIN { print (t - d) / 1048576 }')" \
  "$(awk -v t="$memoire_totale" 'BEGIN { print t / 1048576 }')" "$(charge_moyenne)"
[ "$echecs" -eq 0 ]

#!/usr/bin/env bash
# Runs every case of one GoogleTest binary (or of the shard that GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX select) in one process. When cases fail, each failed case is run again alone,
# so that the report names every one and says whether it also fails on its own (a case that only
# fails after others points at a test that does not give back what it changed). A case that
# brings the process down is named, and the cases after it run in a new process without it.
# The filter and the order come from the environment: GTEST_FILTER, GTEST_SHUFFLE,
# GTEST_RANDOM_SEED. Exits 0 only when every case passed in the batch.
# The cases' output is shown as they run. KWE_DELAI_ENTREE (seconds, the CTest entry's time-out,
# set by kwe_tests) arms a watchdog: at nine tenths of it, a program still running is stopped and
# the case it was running is named, before CTest would stop the entry without a word of it.
set -uo pipefail
binaire="$1"; shift
journal="$(mktemp)"
depasse="$(mktemp -u)"
trap 'rm -f "$journal" "$depasse"' EXIT
delai_entree="${KWE_DELAI_ENTREE:-0}"
[[ "$delai_entree" =~ ^[0-9]+$ ]] || delai_entree=0
limite=$((delai_entree * 9 / 10))

# The case that started in the journal and has not ended.
cas_en_cours() {
  local dernier
  dernier=$(sed -n 's/^\[ RUN      \] \(.*\)$/\1/p' "$journal" | tail -1)
  if [ -n "$dernier" ] && ! grep -qE "^\[ +(OK|FAILED|SKIPPED) +\] ${dernier//./\\.}[ ,]" "$journal"; then
    printf '%s' "$dernier"
  fi
}

# Runs the program with the given arguments, its output into the journal and shown as it comes;
# sets rc. Past the watchdog's limit the program is stopped (by its own process id) and
# $depasse is made.
lancer() {
  "$binaire" "$@" >"$journal" 2>&1 &
  local pid=$! suivi veille=""
  tail -n +1 -s 0.5 -f --pid="$pid" "$journal" &
  suivi=$!
  if ((limite > 0)); then
    # One sleep until the limit rather than a look every second (a process started each time, in
    # every entry of the run); the watchdog is stopped as soon as the program ends. The sleep
    # writes to nothing that CTest reads, so that even left behind it never holds the entry open.
    (
      dormeur=""
      trap '[ -z "$dormeur" ] || kill "$dormeur" 2>/dev/null; exit 0' TERM
      restant=$((limite - SECONDS))
      if ((restant > 0)); then
        sleep "$restant" >/dev/null 2>&1 </dev/null &
        dormeur=$!
        wait "$dormeur"
      fi
      kill -0 "$pid" 2>/dev/null || exit 0
      : >"$depasse"
      kill -TERM "$pid" 2>/dev/null
      for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.5; done
      kill -KILL "$pid" 2>/dev/null
      exit 0
    ) &
    veille=$!
  fi
  wait "$pid"
  rc=$?
  wait "$suivi"
  if [ -n "$veille" ]; then
    kill -TERM "$veille" 2>/dev/null
    wait "$veille" 2>/dev/null
  fi
}

# The user's filter "positive[-negative]" with the given cases added to its negative part.
filtre_sans() {
  local filtre="${GTEST_FILTER:-*}" exclus="$1"
  [ -z "$exclus" ] && { printf '%s' "$filtre"; return; }
  if [[ "$filtre" == *-* ]]; then printf '%s:%s' "$filtre" "$exclus"; else printf '%s-%s' "$filtre" "$exclus"; fi
}

# The suites that drive windows under a real X server (GoogleTest suites named "...X") run apart
# from the others: KWE_SUITES_X=seules runs only them, on the display KWE_X_DISPLAY with the xcb
# platform (without a display they skip); KWE_SUITES_X=exclues runs every other suite, on the
# offscreen platform. Unset, every case runs on the platform the environment gives.
suites_x="${KWE_SUITES_X:-}"
if [ "$suites_x" = exclues ]; then
  export GTEST_FILTER="$(filtre_sans '*X.*')"
elif [ "$suites_x" = seules ]; then
  if [ -z "${GTEST_FILTER:-}" ] || [ "$GTEST_FILTER" = '*' ]; then
    export GTEST_FILTER='*X.*'
  else
    # The user's filter and the X suites both: the selected cases named one by one.
    cas_x=$(env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$binaire" --gtest_filter="$GTEST_FILTER" --gtest_list_tests 2>/dev/null |
            awk '/^[^ ]/ { suite = $1; next } /^  / && suite ~ /X\.$/ { printf "%s%s%s", sep, suite, $1; sep = ":" }')
    if [ -z "$cas_x" ]; then
      echo "No case of an X suite in the filter \"$GTEST_FILTER\"."
      echo "X cases run: 0"
      exit 0
    fi
    export GTEST_FILTER="$cas_x"
  fi
  if [ -n "${KWE_X_DISPLAY:-}" ]; then
    export DISPLAY="$KWE_X_DISPLAY" QT_QPA_PLATFORM=xcb
  else
    echo "No X server for this run (KWE_X_DISPLAY unset): the X suites skip."
  fi
fi
cas_x_faits=0

# Every row of a parameterised suite prints as its name: a row shown as the bytes of its object
# ("GetParam() = 48-byte object <...>") fails the run until its structure gets a printer
# (KWE_CAS_NOMME in tests/fixtures/TestSupport.h).
statut=0
if [ "$suites_x" != seules ] && { [ -z "${GTEST_SHARD_INDEX:-}" ] || [ "${GTEST_SHARD_INDEX}" = 0 ]; }; then
  bruts=$(env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$binaire" --gtest_list_tests 2>/dev/null | grep -B1 'byte object' | head -20)
  if [ -n "$bruts" ]; then
    echo "*** Lignes de cas paramétrés sans nom lisible :"
    echo "$bruts"
    statut=1
  fi
fi
echoues=()
plantes=()
exclus=""
for essai in 1 2 3 4 5 6 7 8 9 10; do
  lancer --gtest_filter="$(filtre_sans "$exclus")" "$@"
  # The cases that ran to their end, passed or failed (not skipped).
  cas_x_faits=$((cas_x_faits + $(grep -cE '^\[ +(OK|FAILED) +\] .* \([0-9]+ ms\)$' "$journal")))
  [ $rc -eq 0 ] && [ ! -e "$depasse" ] && break
  statut=1
  # Failed cases, from the per-case end lines ("[  FAILED  ] Suite.Cas (12 ms)" or
  # "[  FAILED  ] Inst/Suite.Cas/ligne, where GetParam() = ...").
  while read -r nom; do
    [[ " ${echoues[*]} " == *" $nom "* ]] || echoues+=("$nom")
  done < <(sed -n 's/^\[  FAILED  \] \([^ ,]*\)[ ,].*/\1/p' "$journal" | grep -v '^[0-9]*$')
  if [ -e "$depasse" ]; then
    en_cours=$(cas_en_cours)
    echo
    echo "*** Délai de l'entrée presque atteint (${SECONDS} s sur ${delai_entree} s) : le programme est arrêté pendant le cas ${en_cours:-(aucun cas en cours : hors des cas)}."
    statut=1
    break
  fi
  # A case started and never ended brought the process down: run the rest without it.
  dernier=$(sed -n 's/^\[ RUN      \] \(.*\)$/\1/p' "$journal" | tail -1)
  if [ -n "$dernier" ] && ! grep -qE "^\[ +(OK|FAILED|SKIPPED) +\] ${dernier//./\\.}[ ,]" "$journal" \
     && ! grep -q '^\[==========\] .* ran\.' "$journal"; then
    plantes+=("$dernier")
    exclus="${exclus:+$exclus:}$dernier"
    # Cases that ended before the crash ran; run the others only.
    while read -r fait; do exclus="$exclus:$fait"; done < <(sed -n 's/^\[ \+\(OK\|SKIPPED\|FAILED\) \+\] \([^ ,]*\)[ ,].*/\2/p' "$journal")
    echo "*** ${dernier} a arrêté le processus (code $rc); les cas suivants repartent dans un nouveau processus."
    continue
  fi
  break
done

if [ -e "$depasse" ]; then
  # No time is left to run the failed cases again: they are only named.
  for nom in "${plantes[@]}" "${echoues[@]}"; do
    [ -n "$nom" ] && echo "ÉCHEC  $nom  (non repassé seul : délai de l'entrée)"
  done
elif [ ${#plantes[@]} -gt 0 ] || [ ${#echoues[@]} -gt 0 ] || [ $rc -ne 0 ]; then
  echo
  echo "=== Cas en échec, repassés un par un ==="
  for nom in "${plantes[@]}" "${echoues[@]}"; do
    [ -z "$nom" ] && continue
    # Alone, a sanitizer's report names the whole stacks where a block was allocated and freed: the
    # entry's own options (leak detection...) with those added, which the later ones override.
    env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_FILTER \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}${KWE_ASAN_CAS_SEUL:+${ASAN_OPTIONS:+:}$KWE_ASAN_CAS_SEUL}" "$binaire" --gtest_filter="$nom" "$@" >"$journal" 2>&1
    if [ $? -eq 0 ]; then
      echo "ÉCHEC  $nom  (réussit seul : dépend des cas passés avant lui)"
    else
      echo "ÉCHEC  $nom  (échoue aussi seul)"
      sed -n '/^\[ RUN/,/^\[  FAILED/p' "$journal" | head -150
    fi
  done
  [ ${#plantes[@]} -eq 0 ] && [ ${#echoues[@]} -eq 0 ] && echo "(aucun cas nommé : le processus a échoué hors des cas, code $rc)"
fi
[ "$suites_x" = seules ] && echo "X cases run: $cas_x_faits"
exit $statut

#!/usr/bin/env bash
# The repeated runs of the cases of a dossier's server that hangs, stops or restarts (CI runs each
# once), in the sanitizer build of ./test, each round a process of its own bounded in time:
#   - three workstations with their workers, the private server frozen for good (SIGSTOP) 0.3-2.5 s
#     and 30-150 ms after they start, the program's 30-s wait: the highest time a workstation took
#     to be told, over the rounds;
#   - the same, frozen 5, 20 and 45 s then let go on (KWE_GEL_SECONDES): nobody told anything;
#   - the server restarted (SIGTERM and SIGKILL by turns) under three workstations with and without
#     their workers;
#   - under the run's X server (when one starts): an entry and the account window saved while the
#     server is frozen (the waiting window's delay and the give-up's are printed; the account
#     window also left to the program's 30-s bound), and a host that takes connections and never
#     answers (the longest stop of the main thread's events is printed).
# Every round's invariants are the cases' own (each entry stored once and whole, the balance equal
# to the lines, nobody told anything where the server came back within the wait). Prints, per case,
# the rounds that passed and failed, the time taken and the figures; exits 1 when one failed.
#   [REPETITIONS=10] [CHARGEURS=N] scripts/stress-serveur-gele.sh [FILTRE...]
set -uo pipefail
repetitions="${REPETITIONS:-10}"
source "$(dirname "${BASH_SOURCE[0]}")/repetitions-commun.sh"
# The run's X server for the window cases, stopped by its own process id like the MariaDB server.
source "$racine/scripts/xvfb-test.sh"
x=0
if [ -z "${KWE_SANS_X:-}" ] && kwe_xvfb_start "$tmp/xvfb" >/dev/null 2>&1; then
  x=1
fi
chargeurs=()
for ((i = 0; i < ${CHARGEURS:-0}; i++)); do
  ( while :; do :; done ) &
  chargeurs+=($!)
done
trap 'for pid in "${chargeurs[@]}"; do kill "$pid" 2>/dev/null; done; [ "$x" = 1 ] && kwe_xvfb_stop; kwe_mariadb_stop
      [ -z "${KWE_MARIADB_PORT:-}" ] || rm -f /tmp/kwe-schema-"$KWE_MARIADB_PORT"-*.lock; rm -rf "$tmp"' EXIT
# Each case: its filter, then the settings of its rounds (variables of the environment).
cas=(
  "Gels/PostesServeurGele.*/PourDeBon|KWE_GEL_MOMENT=encours KWE_GEL_ATTENTE_SECONDES=30"
  "Gels/PostesServeurGele.*/PourDeBon|KWE_GEL_MOMENT=depart KWE_GEL_ATTENTE_SECONDES=30"
  "Gels/PostesServeurGele.*/PuisRepris|KWE_GEL_SECONDES=5"
  "Gels/PostesServeurGele.*/PuisRepris|KWE_GEL_SECONDES=20"
  "Gels/PostesServeurGele.*/PuisRepris|KWE_GEL_SECONDES=45"
  "Redemarrages/PostesServeurRedemarre.*|"
)
if [ "$x" = 1 ]; then
  cas+=("Reprise/ServeurArreteX.*/2|" "Reprise/ServeurArreteX.*/3|" "HoteMuetX.*|"
        "Gel/ModifCompteGeleX.*/Echap|" "Gel/ModifCompteGeleX.*/Borne|KWE_BORNE_SERVEUR_X=30")
fi
if [ $# -gt 0 ]; then
  cas=()
  for f in "$@"; do cas+=("$f|"); done
fi
statut=0
for entree in "${cas[@]}"; do
  filtre="${entree%%|*}"
  reglages="${entree#*|}"
  debut=$(date +%s)
  charge_avant=$(cut -d' ' -f1 /proc/loadavg)
  reussis=0; echecs=0
  : >"$tmp/chiffres"
  for ((i = 1; i <= repetitions; i++)); do
    # The window cases on the X server, the others offscreen.
    ecran=()
    [[ "$filtre" == *X.* ]] && ecran=(DISPLAY="${KWE_X_DISPLAY:-}" QT_QPA_PLATFORM=xcb)
    # shellcheck disable=SC2086
    if env "${ecran[@]}" $reglages timeout 900 "$binaire" --gtest_filter="$filtre" >"$tmp/sortie" 2>&1; then
      reussis=$((reussis + 1))
    else
      echecs=$((echecs + 1))
      cp "$tmp/sortie" "$tmp/echec-$echecs"
      statut=1
    fi
    grep -h -E "^Poste [0-9]+ dit |^Fenêtre d'attente après |^Plus long blocage |^Écritures refusées puis reprises|^  refus : " "$tmp/sortie" >>"$tmp/chiffres"
  done
  libelle="$filtre${reglages:+ ($reglages)}"
  printf '%-62s %3d passed, %3d failed, %5d s, load %s -> %s\n' "$libelle" "$reussis" "$echecs" $(( $(date +%s) - debut )) \
    "$charge_avant" "$(cut -d' ' -f1 /proc/loadavg)"
  # The figures of the rounds: the highest of each kind.
  awk '
    /^Poste [0-9]+ dit / { n++; if ($4 > dit) dit = $4 }
    /^Fenêtre d.attente après / {
      f++; if ($4 > fen) fen = $4
      if ($0 ~ /Échap$/) { s = $0; sub(/^[^;]*; [^0-9-]*/, "", s); split(s, a, " "); if (a[1] + 0 > ab) ab = a[1] + 0 }
    }
    /^Plus long blocage / { b++; if ($(NF-1) > bl) bl = $(NF-1) }
    /^Écritures refusées puis reprises/ { r += $NF }
    /^  refus : / { if ($0 ~ /un autre poste les a pris/) codes++; else autres++ }
    END {
      if (n) printf "    %d workstations told, the latest %d ms after the freeze\n", n, dit
      if (f) printf "    waiting window after at most %d ms; give-up ended at most %d ms after Escape\n", fen, ab
      if (b) printf "    main thread events stopped at most %d ms\n", bl
      if (r) printf "    %d refusals during the restarts: %d of an entry whose codes the killed server gave again, %d other\n", r, codes, autres
    }' "$tmp/chiffres"
  if ((echecs > 0)); then
    grep -h -E "Failure|FAILED|ERROR|runtime error|échec" "$tmp"/echec-* | sort | uniq -c | head -20
    rm -f "$tmp"/echec-*
  fi
done
exit $statut

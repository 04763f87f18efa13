#!/usr/bin/env bash
# Check by hand, under a real X server, of "Valider" in a folder where the user may create no file
# (the work file is then written in place through its journal): the program runs as "nobody" in
# Xvfb with openbox, an amount is typed and "Valider" pressed with xdotool, and strace kills the
# program at one system call of the write (a table of named points), on a file that shrinks and on
# one that grows. The program is then started again: the work file must be the old content or the
# new one, byte for byte, and the box it shows says which. Screenshots go to the output folder.
#   scripts/verifier-ecriture-sur-place-x.sh PROGRAMME [DOSSIER]
# PROGRAMME: a built SaisieVariables; DOSSIER: where the files and screenshots go (a new
# temporary folder by default). Needs root, Xvfb, openbox, xdotool, strace and ImageMagick's import.
set -euo pipefail
BIN=$(realpath "$1")
D=${2:-$(mktemp -d /tmp/ecriture-sur-place-x.XXXXXX)}
mkdir -p "$D"
chmod 755 "$D"
ECRAN=:$((50 + RANDOM % 40))
export DISPLAY=$ECRAN

Xvfb "$ECRAN" -screen 0 1280x1024x24 -nolisten tcp >"$D/xvfb.log" 2>&1 &
XVFB=$!
sleep 1
openbox >"$D/openbox.log" 2>&1 &
WM=$!
PROG=""
finir() {
  [ -n "$PROG" ] && kill -KILL "$PROG" 2>/dev/null || true
  kill "$WM" "$XVFB" 2>/dev/null || true
}
trap finir EXIT

# The work file: 300 employees, Windows-1252.
python3 - "$D/initial.csv" <<'EOF'
import sys
lignes = ["Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);"]
for i in range(1, 301):
    lignes.append("#%06d;Nom%03d;Prénom%d;01/02/2020;#01;%d;Prime %d;" % (i, i, i, 1000 + i, i))
open(sys.argv[1], "wb").write(("\r\n".join(lignes) + "\r\n").encode("cp1252"))
EOF

# The program's folder, which nobody may write, holding the program and the writable work file;
# nobody's own data, settings and temporary folders.
preparer() {
  chmod 755 "$D/protege" 2>/dev/null || true
  rm -rf "$D/protege" "$D/donnees" "$D/config" "$D/tmp" "$D/home"
  mkdir -p "$D/protege" "$D/donnees" "$D/config" "$D/tmp" "$D/home"
  cp "$BIN" "$D/protege/SaisieVariables"
  cp "$D/initial.csv" "$D/protege/v.csv"
  chmod 666 "$D/protege/v.csv"
  chown 65534:65534 "$D/donnees" "$D/config" "$D/tmp" "$D/home"
  chmod 700 "$D/donnees" "$D/config" "$D/tmp" "$D/home"
  chmod 555 "$D/protege"
}
lancer() {
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY="$DISPLAY" HOME="$D/home" \
    XDG_DATA_HOME="$D/donnees" XDG_CONFIG_HOME="$D/config" TMPDIR="$D/tmp" KWE_REGISTRE="$D/config/registre" \
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb "$D/protege/SaisieVariables" >>"$D/programme.log" 2>&1 &
  PROG=$!
}
fenetre() {  # waits for a window whose name holds $1; prints its id
  local w=""
  for _ in $(seq 1 80); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && break
    sleep 0.25
  done
  echo "$w"
}
attendre_fin() {
  for _ in $(seq 1 80); do kill -0 "$PROG" 2>/dev/null || break; sleep 0.25; done
  kill -KILL "$PROG" 2>/dev/null || true
  wait "$PROG" 2>/dev/null || true
  PROG=""
}
contenu() {  # old, new or MIXTURE
  if cmp -s "$1" "$D/initial.csv"; then echo ancien
  elif cmp -s "$1" "$2"; then echo nouveau
  else echo MELANGE; fi
}

# One case: $1 name, $2 amount typed, $3 strace injection (empty: none), $4 the new content.
cas() {
  preparer
  lancer
  local w
  w=$(fenetre "Assistant de saisie")
  sleep 1
  local s=""
  if [ -n "$3" ]; then
    strace -f -p "$PROG" -o "$D/$1.strace" -e trace=pwrite64,ftruncate,fsync,unlinkat,flock -e inject="$3" 2>/dev/null &
    s=$!
    sleep 1
  fi
  xdotool windowactivate --sync "$w"
  xdotool type --delay 50 "$2"
  sleep 0.3
  xdotool key Return
  sleep 0.3
  xdotool key alt+v
  attendre_fin
  [ -n "$s" ] && { kill "$s" 2>/dev/null || true; wait "$s" 2>/dev/null || true; }
  cp "$D/protege/v.csv" "$D/$1.arret.csv"
  # The next start.
  lancer
  local b
  b=$(fenetre "Avertissement|Assistant de saisie")
  sleep 1.5
  import -window root "$D/$1.png"
  cp "$D/protege/v.csv" "$D/$1.ouverture.csv"
  if [ -n "$b" ] && [ "$(xdotool getwindowname "$b")" = "Avertissement" ]; then
    xdotool windowactivate --sync "$b"
    xdotool key Return
    sleep 1
    b=$(fenetre "Assistant de saisie")
  fi
  [ -n "$b" ] && { xdotool windowactivate --sync "$b"; xdotool key alt+a; }
  attendre_fin
  [ -n "$4" ] && echo "$1: after the kill $(contenu "$D/$1.arret.csv" "$4"), after the opening $(contenu "$D/$1.ouverture.csv" "$4") ($1.png)"
  return 0
}

# The new contents, from a write that runs to its end.
cas reference_raccourci 1 "" ""
cp "$D/protege/v.csv" "$D/nouveau_raccourci.csv"
cas reference_allonge 123456789012 "" ""
cp "$D/protege/v.csv" "$D/nouveau_allonge.csv"

# The named points: the system call before which the program is killed, counted from the start
# of "Valider" (the journal's lock, its emptying, its sync, the file's write, cut and sync, the
# journal's removal and the folder's sync after it).
POINTS=(
  journal-ouvert:flock:when=1
  journal-non-synchronise:fsync:when=1
  fichier-non-ecrit:pwrite64:when=2
  fichier-non-coupe:ftruncate:when=3
  fichier-non-synchronise:fsync:when=3
  journal-non-supprime:unlinkat:when=1
  journal-supprime:fsync:when=4
)
for taille in raccourci:1 allonge:123456789012; do
  t=${taille%%:*}
  montant=${taille#*:}
  for p in "${POINTS[@]}"; do
    nom=${p%%:*}
    reste=${p#*:}
    cas "${nom}_$t" "$montant" "${reste%%:*}:signal=SIGKILL:${reste#*:}" "$D/nouveau_$t.csv"
  done
done
echo "Files and screenshots in $D"

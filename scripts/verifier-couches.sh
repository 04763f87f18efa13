#!/usr/bin/env bash
# Checks that no include climbs back up the layers of one part of the tree (accounting/ or
# payroll/), as its couches.txt orders them: a file includes files of its own layer and of the
# layers below it only. Prints each include that climbs as "file:line: ..." and each file that no
# layer holds, and fails when there is one.
#   scripts/verifier-couches.sh PARTIE [RACINE]
# PARTIE: the folder checked (accounting, payroll), which holds its couches.txt.
# RACINE: the source tree to check (the one holding this script by default).
#
# couches.txt: one line per layer, lowest first: its name, then the folders it holds, relative to
# PARTIE ("." for the files of PARTIE itself, not those of its sub-folders). A folder holds every
# file below it; a file belongs to the layer of the deepest listed folder that holds it. A folder
# that does not exist is reported and allowed (a part may have moved out); a line naming anything
# but a folder fails the check.
set -euo pipefail
# The folders of couches.txt are split on blanks, never expanded as file names.
set -f
PARTIE=${1:?"usage: $0 PARTIE [RACINE]"}
PARTIE=${PARTIE%/}
RACINE=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BASE="$RACINE/$PARTIE"
COUCHES="$BASE/couches.txt"
[ -f "$COUCHES" ] || { echo "$COUCHES: introuvable" >&2; exit 2; }

erreurs=0
noms=()              # layer names, lowest first
declare -A rangs=()  # folder -> rank of its layer
while read -r nom reste; do
  [[ -z "$nom" || "$nom" == \#* ]] && continue
  for d in $reste; do
    d=${d%/}
    if [[ "$d" == *[*?[]* || ( -e "$BASE/$d" && ! -d "$BASE/$d" ) ]]; then
      echo "$PARTIE/couches.txt: $d n'est pas un dossier"
      erreurs=$((erreurs + 1)); continue
    fi
    [ -d "$BASE/$d" ] || echo "$PARTIE/couches.txt: aucun dossier $d (ignoré)"
    rangs[$d]=${#noms[@]}
  done
  noms+=("$nom")
done < <(sed 's/\r$//' "$COUCHES")

# The rank of a path relative to PARTIE in the variable rang (-1 when no layer holds it): the
# layer of its folder, else of the nearest folder above it that is listed.
couche() {
  local d=$1
  if [[ "$d" == */* ]]; then d=${d%/*}; else d=.; fi
  while :; do
    if [[ -n "${rangs[$d]+x}" ]]; then rang=${rangs[$d]}; return; fi
    # A sub-folder's file never falls back on ".", which holds the files of PARTIE itself only.
    [[ "$d" == */* ]] || break
    d=${d%/*}
  done
  rang=-1
}

# The files of PARTIE, in order, and their includes of PARTIE, read by one grep (a process per
# file or per include would make the check slow on a loaded machine).
fichiers=()
while IFS= read -r -d '' f; do fichiers+=("$f"); done < <(find "$BASE" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
declare -A inclusions=()   # file -> its lines "line:text" that include a file of PARTIE
motif="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$PARTIE/"
if ((${#fichiers[@]})); then
  while IFS= read -r sortie; do
    f=${sortie%%:[0-9]*:*}
    reste=${sortie#"$f":}
    inclusions[$f]+="$reste"$'\n'
  done < <(printf '%s\0' "${fichiers[@]}" | xargs -0 grep -nHE "$motif" -- || true)
fi
expression='^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/]*/([^"]*)"'

for f in "${fichiers[@]}"; do
  rel=${f#"$BASE"/}
  couche "$rel"; src=$rang
  if ((src < 0)); then
    echo "$PARTIE/$rel: dans aucune couche de $PARTIE/couches.txt"
    erreurs=$((erreurs + 1)); continue
  fi
  while IFS=: read -r ligne texte; do
    [ -n "$ligne" ] || continue
    [[ "$texte" =~ $expression ]] || continue
    inc=${BASH_REMATCH[1]}
    couche "$inc"; dst=$rang
    if [ ! -f "$BASE/$inc" ]; then
      echo "$PARTIE/$rel:$ligne: inclut $PARTIE/$inc, introuvable"
      erreurs=$((erreurs + 1))
    elif ((dst < 0)); then
      echo "$PARTIE/$rel:$ligne: inclut $PARTIE/$inc, dans aucune couche"
      erreurs=$((erreurs + 1))
    elif ((dst > src)); then
      echo "$PARTIE/$rel:$ligne: inclut $PARTIE/$inc (couche ${noms[dst]}, au-dessus de ${noms[src]})"
      erreurs=$((erreurs + 1))
    fi
  done <<<"${inclusions[$f]-}"
done

if ((erreurs > 0)); then
  echo "Couches de $PARTIE/ : $erreurs inclusion(s) ou fichier(s) hors de l'ordre"
  exit 1
fi
echo "Couches de $PARTIE/ : aucune inclusion ne remonte"

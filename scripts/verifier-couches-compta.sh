#!/usr/bin/env bash
# Checks that no include climbs back up the layers of accounting/ (accounting/couches.txt): a file
# includes files of its own layer and of the layers below it only. Prints each include that climbs
# as "file:line: ..." and each file that no layer holds, and fails when there is one.
#   scripts/verifier-couches-compta.sh [RACINE]
# RACINE: the source tree to check (the one holding this script by default).
set -euo pipefail
RACINE=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
COMPTA="$RACINE/accounting"
COUCHES="$COMPTA/couches.txt"
[ -f "$COUCHES" ] || { echo "$COUCHES: introuvable" >&2; exit 2; }

noms=()       # layer names, lowest first
motifs=()     # "rank pattern", in the file's order
while read -r nom reste; do
  [[ -z "$nom" || "$nom" == \#* ]] && continue
  for m in $reste; do motifs+=("${#noms[@]} $m"); done
  noms+=("$nom")
done < <(sed 's/\r$//' "$COUCHES")

# The rank of a path relative to accounting/ in the variable rang (-1 when no layer holds it).
couche() {
  local p=$1 e
  for e in "${motifs[@]}"; do
    # The pattern unquoted: matched as a shell pattern.
    if [[ "$p" == ${e#* } ]]; then rang=${e%% *}; return; fi
  done
  rang=-1
}

erreurs=0
declare -A utilises=()
while IFS= read -r -d '' f; do
  rel=${f#"$COMPTA"/}
  couche "$rel"; src=$rang
  if ((src < 0)); then
    echo "accounting/$rel: dans aucune couche de accounting/couches.txt"
    erreurs=$((erreurs + 1)); continue
  fi
  while IFS=: read -r ligne texte; do
    inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"accounting\/([^"]*)".*/\1/' <<<"$texte")
    couche "$inc"; dst=$rang
    if ((dst < 0)); then
      echo "accounting/$rel:$ligne: inclut accounting/$inc, dans aucune couche"
      erreurs=$((erreurs + 1))
    elif ((dst > src)); then
      echo "accounting/$rel:$ligne: inclut accounting/$inc (couche ${noms[dst]}, au-dessus de ${noms[src]})"
      erreurs=$((erreurs + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"accounting/' "$f" || true)
done < <(find "$COMPTA" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

# Patterns that hold no file: reported only (a unit may have moved out of accounting/).
for e in "${motifs[@]}"; do
  m=${e#* }
  compgen -G "$COMPTA/$m" >/dev/null || echo "accounting/couches.txt: aucun fichier pour $m (ignoré)"
done

if ((erreurs > 0)); then
  echo "Couches de accounting/ : $erreurs inclusion(s) ou fichier(s) hors de l'ordre"
  exit 1
fi
echo "Couches de accounting/ : aucune inclusion ne remonte"

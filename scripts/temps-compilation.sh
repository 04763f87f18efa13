#!/usr/bin/env bash
# What the test build costs, measured without the compiler cache: configures a build folder as
# ./test does (Debug, sanitizers, clang), builds it from scratch at a fixed number of jobs with
# CCACHE_DISABLE=1, and prints the processor time of the whole build (user + system, from
# /usr/bin/time) and the sum of the edges' durations from .ninja_log, by kind of edge.
#   scripts/temps-compilation.sh [DOSSIER [JOBS]]     (default build/mesure-compilation, 2 jobs)
# On a loaded machine the durations of the edges grow with the load; the processor time much less:
# compare processor times between two trees measured alike.
set -euo pipefail
KWE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$KWE_ROOT"
source scripts/setup.sh
dossier="$(realpath -m "${1:-build/mesure-compilation}")"
jobs="${2:-2}"
rm -rf "$dossier"
export CCACHE_DISABLE=1
cmake -S . -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKWE_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_COMPILER="$KWE_COMPILATEUR" >/dev/null
debut=$(date +%s)
/usr/bin/time -f '%U %S' -o "$dossier/temps-processeur" cmake --build "$dossier" -j "$jobs" >"$dossier/compilation.log" 2>&1 || {
  tail -40 "$dossier/compilation.log"
  exit 1
}
fin=$(date +%s)
read -r utilisateur systeme <"$dossier/temps-processeur"
echo "Build of $dossier at -j $jobs: $((fin - debut)) s wall, $(awk -v u="$utilisateur" -v s="$systeme" 'BEGIN { printf "%.0f", u + s }') s of processor (user $utilisateur s, system $systeme s)"
# Edges by kind: the libraries' units, the test programs' units, the benchmarks' units, the
# precompiled headers, the links, the rest (moc, resources, archives).
awk 'NR > 1 {
  d = ($2 - $1) / 1000; f = $4
  if (f ~ /\.pch$/) k = "precompiled headers"
  else if (f ~ /^bench\/.*\.o$/) k = "benchmarks: units"
  else if (f ~ /^bench\//) k = "benchmarks: links"
  else if (f ~ /^tests\/.*\.o$/) k = "tests: units"
  else if (f ~ /\.o$/) k = "libraries and programs: units"
  else if (f ~ /\.a$/) k = "archives"
  else if (f ~ /^tests\//) k = "tests: links"
  else if (f ~ /(^app\/|\/[A-Za-z]+$)/) k = "programs: links"
  else k = "other"
  s[k] += d; n[k]++; t += d
} END {
  for (k in s) printf "%8.0f s  %4d edges  %s\n", s[k], n[k], k
  printf "%8.0f s  in all (sum of the edges at -j '"$jobs"')\n", t
}' "$dossier/.ninja_log" | sort -rn

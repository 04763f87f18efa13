# Sourced by the scripts that repeat the shared-data cases of the accounting tests: the test
# program of ./test's sanitizer build, the sanitizers' settings of ./test, a temporary folder
# ($tmp, also the cases' TMPDIR when KWE_TMP_CAS=1) and a private MariaDB server for the cases with
# a server, stopped by its own process id whatever happens. Cases that need the server fail instead
# of skipping. Sets racine, binaire and tmp.
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binaire="$racine/build/test/tests/accounting/test_accounting"
[ -x "$binaire" ] || { echo "build/test is not built: run ./test first" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen
source "$racine/scripts/sanitizers-test.sh"
tmp="$(mktemp -d)"
[ "${KWE_TMP_CAS:-0}" = 1 ] && export TMPDIR="$tmp"
source "$racine/scripts/mariadb-test.sh"
trap 'kwe_mariadb_stop; [ -z "${KWE_MARIADB_PORT:-}" ] || rm -f /tmp/kwe-schema-"$KWE_MARIADB_PORT"-*.lock; rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
kwe_mariadb_start "$tmp/mariadb" >/dev/null || exit 2
export KWE_SERVEURS_REQUIS=1

# Sourced by ./test: a private MariaDB server for the run.
#   kwe_mariadb_start DIR [DATA]
#                           initialises DIR (logs; the data folder DIR/data, or DATA when given),
#                           starts the server on 127.0.0.1 on a free port and exports
#                           KWE_MARIADB_HOST, _PORT, _USER, _PASSWORD, _DATABASE and _SOCKET for the tests;
#                           returns non-zero (with the server's log) on failure.
#   kwe_mariadb_stop        stops that server by its own process id and waits for its end.
# The server runs with the settings the system expects of a customer's server: table names in
# lower case, an sql_mode without NO_ZERO_DATE, NO_ZERO_IN_DATE, STRICT_* and ONLY_FULL_GROUP_BY,
# MyISAM available, latin1 as the default character set. mariadbd refuses to run as root unless
# told which account to run as: --user is the current account in every case.

KWE_MARIADB_PID=""
KWE_MARIADB_DIR=""
KWE_MARIADB_SOCKDIR=""

kwe_mariadb_free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 40000))
    # A port on which nothing answers (the connection attempt fails at once).
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

kwe_mariadb_alive() {
  [ -n "$KWE_MARIADB_PID" ] && [ -r "/proc/$KWE_MARIADB_PID/stat" ] &&
    ! awk '{ exit ($3 == "Z") ? 0 : 1 }' "/proc/$KWE_MARIADB_PID/stat" 2>/dev/null
}

kwe_mariadb_start() {
  local dir data user port tries
  dir="$(realpath -m "$1")"
  data="$(realpath -m "${2:-$dir/data}")"
  user="$(id -un)"
  KWE_MARIADB_DIR="$dir"
  rm -rf "$dir"
  mkdir -p "$dir"
  rm -rf "$data"
  # The socket path is limited to 107 bytes: it lives in a short private folder of its own, with
  # the server's temporary files: servers started at the same time (other runs on the machine)
  # would otherwise share /tmp, where the initialisation's temporary tables of one were seen
  # deleted by another ("Error on delete of '/tmp/#sql-temptable-...'").
  KWE_MARIADB_SOCKDIR="$(mktemp -d /tmp/kwe-mariadb.XXXXXX)"
  mkdir "$KWE_MARIADB_SOCKDIR/tmp"
  local common=(--datadir="$data" --user="$user" --tmpdir="$KWE_MARIADB_SOCKDIR/tmp" --lower-case-table-names=1
                --character-set-server=latin1 --collation-server=latin1_swedish_ci
                --innodb-buffer-pool-size=64M --innodb-log-file-size=16M
                # A throwaway server: commits are not synced to disk one by one.
                --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0)
  if ! mariadb-install-db --no-defaults --skip-test-db --auth-root-authentication-method=socket \
       "${common[@]}" >"$dir/install.log" 2>&1; then
    echo "mariadb-install-db failed:" >&2
    cat "$dir/install.log" >&2
    return 1
  fi
  KWE_MARIADB_USER=kwe_test
  KWE_MARIADB_PASSWORD="kwe-$RANDOM$RANDOM"
  KWE_MARIADB_DATABASE=kwe_test
  # The test account, made by the server itself at start-up (no admin connection is needed): the
  # firm's system account, which holds every right and may grant them (a dossier's restricted
  # account is made with it).
  cat >"$dir/init.sql" <<SQL
CREATE DATABASE IF NOT EXISTS $KWE_MARIADB_DATABASE;
CREATE USER IF NOT EXISTS '$KWE_MARIADB_USER'@'127.0.0.1' IDENTIFIED BY '$KWE_MARIADB_PASSWORD';
CREATE USER IF NOT EXISTS '$KWE_MARIADB_USER'@'localhost' IDENTIFIED BY '$KWE_MARIADB_PASSWORD';
GRANT ALL ON *.* TO '$KWE_MARIADB_USER'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL ON *.* TO '$KWE_MARIADB_USER'@'localhost' WITH GRANT OPTION;
SQL
  chmod 600 "$dir/init.sql"
  for tries in 1 2 3; do
    port="$(kwe_mariadb_free_port)" || { echo "No free port for MariaDB" >&2; return 1; }
    mariadbd --no-defaults "${common[@]}" --port="$port" --bind-address=127.0.0.1 \
      --socket="$KWE_MARIADB_SOCKDIR/sock" --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" \
      --skip-name-resolve --init-file="$dir/init.sql" --default-storage-engine=InnoDB \
      --sql-mode=NO_ENGINE_SUBSTITUTION --max-connections=200 \
      >"$dir/stdout.log" 2>&1 </dev/null &
    KWE_MARIADB_PID=$!
    local waited=0
    while kwe_mariadb_alive; do
      if mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$port" -u"$KWE_MARIADB_USER" \
           -p"$KWE_MARIADB_PASSWORD" -e 'SELECT 1' "$KWE_MARIADB_DATABASE" >/dev/null 2>&1; then
        # Its local socket too: the tests of a "localhost:port" address put it where the client
        # library looks for its default one.
        export KWE_MARIADB_HOST=127.0.0.1 KWE_MARIADB_PORT="$port" KWE_MARIADB_USER \
          KWE_MARIADB_PASSWORD KWE_MARIADB_DATABASE KWE_MARIADB_SOCKET="$KWE_MARIADB_SOCKDIR/sock"
        echo "MariaDB: 127.0.0.1:$port (pid $KWE_MARIADB_PID, data $data)"
        return 0
      fi
      sleep 0.1
      waited=$((waited + 1))
      if [ "$waited" -ge 600 ]; then
        echo "MariaDB did not answer within 60 s" >&2
        kwe_mariadb_stop
        return 1
      fi
    done
    # The server ended by itself: a port taken meanwhile is tried again with another one.
    wait "$KWE_MARIADB_PID" 2>/dev/null || true
    KWE_MARIADB_PID=""
    if ! grep -q "Bind on TCP/IP port" "$dir/error.log" 2>/dev/null; then
      break
    fi
  done
  echo "MariaDB did not start:" >&2
  cat "$dir/error.log" >&2 2>/dev/null || true
  return 1
}

kwe_mariadb_stop() {
  if [ -n "$KWE_MARIADB_PID" ]; then
    kill -TERM "$KWE_MARIADB_PID" 2>/dev/null || true
    local waited=0
    while kwe_mariadb_alive && [ "$waited" -lt 300 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    if kwe_mariadb_alive; then
      kill -KILL "$KWE_MARIADB_PID" 2>/dev/null || true
    fi
    wait "$KWE_MARIADB_PID" 2>/dev/null || true
    KWE_MARIADB_PID=""
  fi
  if [ -n "$KWE_MARIADB_SOCKDIR" ]; then
    rm -rf "$KWE_MARIADB_SOCKDIR"
    KWE_MARIADB_SOCKDIR=""
  fi
}

#!/usr/bin/env bash
# scripts/lib/servers.sh on servers of its own (not the run's): a MariaDB restart keeps
# the data, also after the server was killed; a killed Firebird server is started again
# and the dead one forgotten; dravo_stop_servers stops what is ours and leaves alone a
# process that merely holds a process id we once recorded.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
DRAVO_RUN=$(mktemp -d "${DRAVO_TEST_TMP:-/tmp}/servidores.XXXXXX")
export DRAVO_RUN
# shellcheck source=../../scripts/lib/servers.sh
source "$ROOT/scripts/lib/servers.sh"

decoy=
cleanup() {
  dravo_stop_servers
  if [ -n "$decoy" ]; then kill "$decoy" 2>/dev/null || true; fi
  rm -rf "$DRAVO_RUN"
}
trap cleanup EXIT

fail() { echo "FALHOU: $*" >&2; exit 1; }
running() { local st; st=$(ps -o stat= -p "$1") && [[ $st != Z* ]]; }
rows() {  # through TCP as the test account, as the suites connect
  MYSQL_PWD=$DRAVO_TEST_MYSQL_PASSWORD mariadb --no-defaults -h "$DRAVO_TEST_MYSQL_HOST" -P "$DRAVO_TEST_MYSQL_PORT" \
    -u "$DRAVO_TEST_MYSQL_USER" -N -B -e "SELECT GROUP_CONCAT(n ORDER BY n) FROM verif.t"
}
sql() { mariadb --no-defaults --socket="$DRAVO_TEST_MYSQL_SOCKET" -uroot -e "$1"; }

dravo_start_mariadb >/dev/null
port=$DRAVO_TEST_MYSQL_PORT
sql "CREATE DATABASE verif; CREATE TABLE verif.t (n INT) ENGINE=InnoDB; INSERT INTO verif.t VALUES (1), (2), (3);"

# A restart: same port, same rows, the old process ended and forgotten.
old=$DRAVO_TEST_MYSQL_PID
dravo_restart_mariadb
[ "$DRAVO_TEST_MYSQL_PORT" = "$port" ] || fail "porta mudou: $port -> $DRAVO_TEST_MYSQL_PORT"
[ "$DRAVO_TEST_MYSQL_PID" != "$old" ] || fail "o processo não foi trocado"
! running "$old" || fail "o MariaDB anterior ($old) continua rodando"
[ "$(rows)" = "1,2,3" ] || fail "linhas depois do reinício: $(rows)"
[ "${#DRAVO_PIDS[@]}" -eq 1 ] || fail "processos registrados: ${DRAVO_PIDS[*]}"

# A crash (SIGKILL, as a test may do), then a restart: committed rows survive.
sql "INSERT INTO verif.t VALUES (4)"
kill -9 "$DRAVO_TEST_MYSQL_PID"
wait "$DRAVO_TEST_MYSQL_PID" 2>/dev/null || true
dravo_restart_mariadb
[ "$(rows)" = "1,2,3,4" ] || fail "linhas depois da queda: $(rows)"

# A Firebird server killed and started again: only the live one stays registered.
dravo_start_firebird >/dev/null
kill -9 "$DRAVO_TEST_FB_PID"
wait "$DRAVO_TEST_FB_PID" 2>/dev/null || true
dravo_start_firebird_server
[ "${#DRAVO_PIDS[@]}" -eq 2 ] || fail "processos registrados: ${DRAVO_PIDS[*]}"
fb=$DRAVO_TEST_FB_PID
mariadb_pid=$DRAVO_TEST_MYSQL_PID

# A process id recorded for a server that ended and was given to another process: the
# entry's start time is not that process's, so it must not be signalled.
sleep 300 &
decoy=$!
DRAVO_PIDS+=("$decoy:1")
dravo_stop_servers
running "$decoy" || fail "dravo_stop_servers sinalizou um processo que não é um servidor nosso"
! running "$mariadb_pid" || fail "o MariaDB continua rodando"
! running "$fb" || fail "o Firebird continua rodando"
! bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null || fail "a porta $port ainda atende"
echo "servers.sh: reinício, queda e parada verificados"

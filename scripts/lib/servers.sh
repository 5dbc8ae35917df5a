# Private database servers for the tests and the demo. Source this file; every server
# lives under $DRAVO_RUN (its own data folder, loopback only) and is stopped by
# dravo_stop_servers (install it in a trap). Readiness is waited for with loops.

: "${DRAVO_RUN:?DRAVO_RUN must name the folder of the private servers}"
# Our server processes, each as "pid:start time" (clock ticks after boot, field 22 of
# /proc/PID/stat). A server may end on its own or be killed by a test, and its process
# id may then be given to another process: a pid is signalled only while the process
# behind it still has the start time recorded when we started it.
DRAVO_PIDS=()

_dravo_start_time() {  # _dravo_start_time PID: prints its start time; fails when it is gone
  local stat fields
  [ -n "$1" ] || return 1
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The command name (field 2) may hold spaces and parentheses: count after the last ')'.
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] || return 1  # ended, not yet reaped
  echo "${fields[19]}"
}

_dravo_track() {  # _dravo_track PID: adds a process we just started to DRAVO_PIDS
  local start
  start=$(_dravo_start_time "$1") || start=gone
  DRAVO_PIDS+=("$1:$start")
}

_dravo_is_ours() {  # _dravo_is_ours "PID:START": the recorded process is still running
  local now
  now=$(_dravo_start_time "${1%%:*}") && [ "$now" = "${1#*:}" ]
}

_dravo_entry_of() {  # _dravo_entry_of PID: prints its DRAVO_PIDS entry
  local entry
  for entry in "${DRAVO_PIDS[@]}"; do
    [ "${entry%%:*}" = "$1" ] && { echo "$entry"; return 0; }
  done
  return 1
}

_dravo_forget() {  # _dravo_forget [PID]: drops its entry, and those of processes that are gone
  local entry kept=()
  for entry in "${DRAVO_PIDS[@]}"; do
    [ "${entry%%:*}" != "${1:-}" ] && _dravo_is_ours "$entry" && kept+=("$entry")
  done
  DRAVO_PIDS=("${kept[@]}")
}

# Stops the given servers (DRAVO_PIDS entries): SIGTERM to each one still ours, then up
# to SECONDS for them to end, then SIGKILL to those that remain.
_dravo_stop() {  # _dravo_stop SECONDS ENTRY...
  local limit=$1 entry; shift
  local running=()
  for entry in "$@"; do
    _dravo_is_ours "$entry" || continue
    kill "${entry%%:*}" 2>/dev/null || true
    running+=("$entry")
  done
  local deadline=$((SECONDS + limit))
  for entry in "${running[@]}"; do
    while _dravo_is_ours "$entry" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if _dravo_is_ours "$entry"; then
      echo "servers: process ${entry%%:*} did not end in ${limit}s; killing it" >&2
      kill -9 "${entry%%:*}" 2>/dev/null || true
    fi
  done
  deadline=$((SECONDS + 5))
  for entry in "${running[@]}"; do
    while _dravo_is_ours "$entry" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  done
}

dravo_wait_for() {  # dravo_wait_for SECONDS DESCRIPTION COMMAND...
  local limit=$1 what=$2; shift 2
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "servers: $what did not become ready in ${limit}s" >&2
      return 1
    fi
    sleep 0.1
  done
}

dravo_free_port() {  # prints a free TCP port on 127.0.0.1
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Starts a private MariaDB on 127.0.0.1 and creates the account dravo/dravo.
# Exports DRAVO_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD, _SOCKET and _PID.
dravo_start_mariadb() {
  local dir=$DRAVO_RUN/mariadb
  # Its own folder for temporary files: /tmp is shared with every other server of the machine.
  rm -rf "$dir"; mkdir -p "$dir/data" "$dir/tmp"
  mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --auth-root-authentication-method=normal \
    --skip-test-db --user="$(id -un)" >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; return 1; }
  export DRAVO_TEST_MYSQL_HOST=127.0.0.1 DRAVO_TEST_MYSQL_PORT=$(dravo_free_port)
  export DRAVO_TEST_MYSQL_SOCKET=$dir/mysqld.sock
  dravo_start_mariadb_server || return 1
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER IF NOT EXISTS 'dravo'@'127.0.0.1' IDENTIFIED BY 'dravo';
CREATE USER IF NOT EXISTS 'dravo'@'localhost' IDENTIFIED BY 'dravo';
GRANT ALL PRIVILEGES ON *.* TO 'dravo'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'dravo'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
  export DRAVO_TEST_MYSQL_USER=dravo DRAVO_TEST_MYSQL_PASSWORD=dravo
  echo "servers: MariaDB on 127.0.0.1:$DRAVO_TEST_MYSQL_PORT"
}

# Starts the server process of dravo_start_mariadb on its port and data folder and
# waits until it answers.
dravo_start_mariadb_server() {
  local dir=$DRAVO_RUN/mariadb
  mariadbd --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$dir/mysqld.sock" --port="$DRAVO_TEST_MYSQL_PORT" \
    --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --user="$(id -un)" --skip-log-bin --innodb-buffer-pool-size=64M --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --max-connections=500 &
  DRAVO_TEST_MYSQL_PID=$!
  _dravo_track $DRAVO_TEST_MYSQL_PID
  export DRAVO_TEST_MYSQL_PID
  dravo_wait_for 60 "MariaDB" mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping \
    || { cat "$dir/error.log" >&2; return 1; }
}

# Stops the private MariaDB (when it still runs) and starts it again on the same port
# with the same data folder: the databases and accounts are kept.
dravo_restart_mariadb() {
  local entry
  if entry=$(_dravo_entry_of "${DRAVO_TEST_MYSQL_PID:-}"); then
    _dravo_stop 60 "$entry"
  fi
  _dravo_forget "${DRAVO_TEST_MYSQL_PID:-}"
  dravo_start_mariadb_server
}

# Links the Firebird installation files into a folder of ours with our own firebird.conf.
_dravo_firebird_root() {  # _dravo_firebird_root DIR
  local root=$1 fbdir=/usr/lib/x86_64-linux-gnu/firebird/3.0
  mkdir -p "$root" "$root/lock"
  for f in plugins intl lib UDF firebird.msg plugins.conf; do
    [ -e "$fbdir/$f" ] && ln -sfn "$fbdir/$f" "$root/$f"
  done
  : >"$root/databases.conf"
}

# The embedded engine of the test and service processes: Classic mode, so several
# processes may open one file, and a lock folder of our own.
# Exports FIREBIRD and FIREBIRD_LOCK.
dravo_prepare_embedded_firebird() {
  local root=$DRAVO_RUN/fbembedded
  rm -rf "$root"; _dravo_firebird_root "$root"
  cat >"$root/firebird.conf" <<CONF
ServerMode = Classic
CONF
  export FIREBIRD=$root FIREBIRD_LOCK=$root/lock
  echo "servers: embedded Firebird in $root"
}

# Starts a private Firebird server on 127.0.0.1 with SYSDBA/masterkey (test only).
# Exports DRAVO_TEST_FB_HOST, _PORT, _USER, _PASSWORD, _ROOT and _PID.
dravo_start_firebird() {
  local root=$DRAVO_RUN/fbserver
  rm -rf "$root"; _dravo_firebird_root "$root"
  local port; port=$(dravo_free_port)
  cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
AuthServer = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
CONF
  cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb"
  chmod 600 "$root/security3.fdb"
  # Test-only password of the private server's administrator.
  echo "CREATE OR ALTER USER SYSDBA PASSWORD 'masterkey' USING PLUGIN Srp; COMMIT;" |
    FIREBIRD=$root FIREBIRD_LOCK=$root/lock isql-fb -q -user SYSDBA "$root/security3.fdb" >/dev/null
  export DRAVO_TEST_FB_HOST=127.0.0.1 DRAVO_TEST_FB_PORT=$port
  export DRAVO_TEST_FB_USER=SYSDBA DRAVO_TEST_FB_PASSWORD=masterkey DRAVO_TEST_FB_ROOT=$root
  dravo_start_firebird_server
  echo "servers: Firebird on 127.0.0.1:$port"
}

# (Re)starts the private Firebird server process of dravo_start_firebird.
dravo_start_firebird_server() {
  local root=$DRAVO_TEST_FB_ROOT
  _dravo_forget  # a server that ended (or was killed) is no longer ours
  FIREBIRD=$root FIREBIRD_LOCK=$root/lock /usr/sbin/firebird >>"$root/server.log" 2>&1 &
  DRAVO_TEST_FB_PID=$!
  _dravo_track $DRAVO_TEST_FB_PID
  export DRAVO_TEST_FB_PID
  dravo_wait_for 30 "Firebird" bash -c "exec 3<>/dev/tcp/127.0.0.1/$DRAVO_TEST_FB_PORT"
}

# Stops every server still running that we started; forgets those already gone.
dravo_stop_servers() {
  _dravo_stop 10 "${DRAVO_PIDS[@]}"
  DRAVO_PIDS=()
}

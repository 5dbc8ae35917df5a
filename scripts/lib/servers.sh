# Private database servers for the tests and the demo. Source this file; every server
# lives under $DRAVO_RUN (its own data folder, loopback only) and is stopped by
# dravo_stop_servers (install it in a trap). Readiness is waited for with loops.

: "${DRAVO_RUN:?DRAVO_RUN must name the folder of the private servers}"
DRAVO_PIDS=()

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
# Exports DRAVO_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD and _SOCKET.
dravo_start_mariadb() {
  local dir=$DRAVO_RUN/mariadb
  rm -rf "$dir"; mkdir -p "$dir/data"
  local port; port=$(dravo_free_port)
  mariadb-install-db --no-defaults --datadir="$dir/data" --auth-root-authentication-method=normal \
    --skip-test-db --user="$(id -un)" >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; return 1; }
  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" --port="$port" \
    --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --user="$(id -un)" --skip-log-bin --innodb-buffer-pool-size=64M --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --max-connections=500 &
  DRAVO_PIDS+=($!)
  dravo_wait_for 60 "MariaDB" mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping \
    || { cat "$dir/error.log" >&2; return 1; }
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
CREATE USER IF NOT EXISTS 'dravo'@'127.0.0.1' IDENTIFIED BY 'dravo';
CREATE USER IF NOT EXISTS 'dravo'@'localhost' IDENTIFIED BY 'dravo';
GRANT ALL PRIVILEGES ON *.* TO 'dravo'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'dravo'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
  export DRAVO_TEST_MYSQL_HOST=127.0.0.1 DRAVO_TEST_MYSQL_PORT=$port
  export DRAVO_TEST_MYSQL_USER=dravo DRAVO_TEST_MYSQL_PASSWORD=dravo
  export DRAVO_TEST_MYSQL_SOCKET=$dir/mysqld.sock
  echo "servers: MariaDB on 127.0.0.1:$port"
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
  FIREBIRD=$root FIREBIRD_LOCK=$root/lock /usr/sbin/firebird >"$root/server.log" 2>&1 &
  DRAVO_TEST_FB_PID=$!
  DRAVO_PIDS+=($DRAVO_TEST_FB_PID)
  export DRAVO_TEST_FB_PID
  dravo_wait_for 30 "Firebird" bash -c "exec 3<>/dev/tcp/127.0.0.1/$DRAVO_TEST_FB_PORT"
}

dravo_stop_servers() {
  local pid
  for pid in "${DRAVO_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${DRAVO_PIDS[@]}"; do
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  DRAVO_PIDS=()
}

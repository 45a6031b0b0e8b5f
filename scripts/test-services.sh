#!/usr/bin/env bash
# Private database servers for the tests, on loopback only. Sourced by scripts/test.sh, which calls
# test_services_start before the tests and test_services_stop on exit.
#
# Started here (each in its own temporary folder, on a free port, never the distribution's service):
#   - a PostgreSQL cluster (initdb + pg_ctl; as root it runs as the user "postgres", which PostgreSQL
#     insists on), with a login role that may create databases;
#   - a Firebird 3 SuperServer with its own configuration, security database and lock folder;
#   - a MariaDB server (mariadb-install-db + mariadbd) with its own data folder and socket, running as
#     the calling user (as root: --user=root), with a login role that may create databases.
#
# Exported for the tests (connection strings in the Name=Value;... form the database module parses):
#   QUARVEL_TEST_PG      Server=127.0.0.1;Port=...;Database=quarvel_test;User ID=quarvel;Password=...
#   QUARVEL_TEST_PG_CTL  a command taking "stop" or "start" (tests that take the server away and back)
#   QUARVEL_TEST_FB      Server=127.0.0.1;Port=...;Database=<folder>/quarvel.fdb;User ID=SYSDBA;Password=...
#   QUARVEL_TEST_FB_DIR  folder where tests may create further Firebird databases
#   QUARVEL_TEST_MY      Server=127.0.0.1;Port=...;Database=quarvel_test;User ID=quarvel;Password=...
#   QUARVEL_TEST_MY_CTL  a command taking "stop" or "start", as QUARVEL_TEST_PG_CTL
# A server that fails to start leaves its variables unset; the tests then skip, or fail under CI=true.
#
# Usable by hand as well:  source scripts/test-services.sh; test_services_start; ...; test_services_stop

_quarvel_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

_quarvel_secret() {
  python3 -c 'import secrets; print(secrets.token_hex(12))'
}

_quarvel_pg_bin() {
  local d
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
      echo "$d"
      return 0
    fi
  done
  return 1
}

_quarvel_pg_start() {
  local bin dir port pw as=()
  bin="$(_quarvel_pg_bin)" || { echo "test-services: PostgreSQL server binaries not found" >&2; return 1; }
  dir="$QUARVEL_SERVICES_DIR/pg"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    # PostgreSQL refuses to run as root.
    as=(runuser -u postgres --)
    chown postgres: "$dir"
  fi
  port="$(_quarvel_free_port)"
  pw="$(_quarvel_secret)"
  # Local socket connections are trusted (only this user can reach the socket folder); TCP needs the
  # password, so the tests exercise a real login.
  "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 ||
    { echo "test-services: initdb failed, see $dir/initdb.log" >&2; return 1; }
  # A throw-away cluster: durability settings off keep CREATE DATABASE and commits fast.
  cat >"$dir/pgctl.sh" <<EOF
#!/bin/sh
# stop | start the private test cluster
case "\$1" in
  stop) exec ${as[*]} "$bin/pg_ctl" -D "$dir/data" -m fast -w stop ;;
  start) exec ${as[*]} "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \\
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start ;;
  *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
EOF
  chmod 755 "$dir/pgctl.sh"
  "$dir/pgctl.sh" start >"$dir/pgctl.log" 2>&1 ||
    { echo "test-services: PostgreSQL did not start, see $dir/server.log" >&2; return 1; }
  "${as[@]}" "$bin/psql" -q -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE quarvel LOGIN CREATEDB PASSWORD '$pw'" \
    -c "CREATE DATABASE quarvel_test OWNER quarvel" >>"$dir/pgctl.log" 2>&1 ||
    { echo "test-services: could not create the PostgreSQL test database" >&2; return 1; }
  export QUARVEL_TEST_PG="Server=127.0.0.1;Port=$port;Database=quarvel_test;User ID=quarvel;Password=$pw"
  export QUARVEL_TEST_PG_CTL="$dir/pgctl.sh"
  echo "test-services: PostgreSQL on 127.0.0.1:$port"
}

_quarvel_fb_start() {
  local sys=/usr/lib/x86_64-linux-gnu/firebird/3.0 dir port pw f
  [ -x /usr/sbin/firebird ] && command -v isql-fb >/dev/null ||
    { echo "test-services: Firebird server or isql-fb not found" >&2; return 1; }
  [ -d "$sys" ] || sys="$(dirname "$(ls -d /usr/lib/*/firebird/3.0/plugins 2>/dev/null | head -n1)")"
  dir="$QUARVEL_SERVICES_DIR/fb"
  mkdir -p "$dir/lock" "$dir/tmp" "$dir/data"
  # A private root: the distribution's binaries and messages, our own configuration and security
  # database, so neither /etc/firebird nor the system's SYSDBA password is touched or needed.
  for f in firebird.msg intl lib plugins UDF plugins.conf fbtrace.conf; do
    [ -e "$sys/$f" ] && ln -s "$sys/$f" "$dir/$f"
  done
  port="$(_quarvel_free_port)"
  # A fresh SYSDBA password per run, as for PostgreSQL: nothing else on the machine can log in.
  pw="$(_quarvel_secret)"
  cat >"$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
AuthServer = Srp, Legacy_Auth
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
IpcName = quarvel_fb_$port
RemotePipeName = quarvel_fb_$port
EOF
  echo "security.db = $dir/security3.fdb" >"$dir/databases.conf"
  (
    export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp"
    # Embedded access (no server yet) creates the security database and the quarvel test database.
    echo "create database '$dir/security3.fdb'; create user SYSDBA password '$pw'; commit;" |
      isql-fb -q -user SYSDBA >"$dir/setup.log" 2>&1 &&
      echo "create database '$dir/data/quarvel.fdb' default character set UTF8;" |
      isql-fb -q -user SYSDBA >>"$dir/setup.log" 2>&1 || exit 1
    /usr/sbin/firebird </dev/null >"$dir/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
  ) || { echo "test-services: Firebird set-up failed, see $dir/setup.log" >&2; return 1; }
  local i
  for i in $(seq 1 50); do
    if echo "select 1 from rdb\$database;" |
      isql-fb -q -user SYSDBA -password "$pw" "127.0.0.1/$port:$dir/data/quarvel.fdb" >/dev/null 2>&1; then
      export QUARVEL_TEST_FB="Server=127.0.0.1;Port=$port;Database=$dir/data/quarvel.fdb;User ID=SYSDBA;Password=$pw"
      export QUARVEL_TEST_FB_DIR="$dir/data"
      echo "test-services: Firebird on 127.0.0.1:$port"
      return 0
    fi
    sleep 0.2
  done
  echo "test-services: Firebird did not answer, see $dir/server.log" >&2
  return 1
}

_quarvel_my_start() {
  local bin=/usr/sbin/mariadbd dir port pw me as=()
  [ -x "$bin" ] && command -v mariadb-install-db >/dev/null && command -v mariadb >/dev/null &&
    command -v mariadb-admin >/dev/null ||
    { echo "test-services: MariaDB server or client not found" >&2; return 1; }
  dir="$QUARVEL_SERVICES_DIR/my"
  mkdir -p "$dir/tmp"
  me="$(id -un)"
  # mariadbd refuses to run as root unless told to; its files stay in our own folder either way.
  [ "$(id -u)" -eq 0 ] && as=(--user=root)
  port="$(_quarvel_free_port)"
  pw="$(_quarvel_secret)"
  # The calling user is the server's administrator over the socket (unix_socket authentication, no
  # password); TCP needs the quarvel role's password, so the tests exercise a real login.
  mariadb-install-db --no-defaults "${as[@]}" --datadir="$dir/data" --skip-test-db \
    --auth-root-authentication-method=socket --auth-root-socket-user="$me" \
    >"$dir/install.log" 2>&1 ||
    { echo "test-services: mariadb-install-db failed, see $dir/install.log" >&2; return 1; }
  # --no-defaults: nothing of /etc/mysql is read, so the distribution's service and its settings stay
  # out of it. A throw-away server: durability settings off keep DDL and commits fast.
  cat >"$dir/myctl.sh" <<EOF
#!/bin/sh
# stop | start the private test server
admin() {
  mariadb-admin --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -u "$me" "\$@"
}
case "\$1" in
  stop)
    [ -f "$dir/mysqld.pid" ] || exit 0
    admin --shutdown-timeout=30 shutdown ;;
  start)
    setsid "$bin" --no-defaults ${as[*]} --datadir="$dir/data" --socket="$dir/mysqld.sock" \\
      --pid-file="$dir/mysqld.pid" --tmpdir="$dir/tmp" --log-error="$dir/server.log" \\
      --port=$port --bind-address=127.0.0.1 --skip-name-resolve --skip-log-bin \\
      --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \\
      --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-buffer-pool-size=64M \\
      </dev/null >/dev/null 2>&1 &
    server=\$!
    i=0
    while [ \$i -lt 300 ]; do
      admin --connect-timeout=2 ping >/dev/null 2>&1 && exit 0
      kill -0 \$server 2>/dev/null || exit 1
      sleep 0.1
      i=\$((i + 1))
    done
    exit 1 ;;
  *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
EOF
  chmod 755 "$dir/myctl.sh"
  "$dir/myctl.sh" start >"$dir/myctl.log" 2>&1 ||
    { echo "test-services: MariaDB did not start, see $dir/server.log" >&2; return 1; }
  # The role may create and drop the tests' scratch databases (quarvel_...), nothing else.
  mariadb --no-defaults --protocol=socket --socket="$dir/mysqld.sock" -u "$me" \
    -e "CREATE USER quarvel@'127.0.0.1' IDENTIFIED BY '$pw';" \
    -e "GRANT ALL PRIVILEGES ON \`quarvel\\_%\`.* TO quarvel@'127.0.0.1';" \
    -e "CREATE DATABASE quarvel_test;" >>"$dir/myctl.log" 2>&1 ||
    { echo "test-services: could not create the MariaDB test database, see $dir/myctl.log" >&2; return 1; }
  export QUARVEL_TEST_MY="Server=127.0.0.1;Port=$port;Database=quarvel_test;User ID=quarvel;Password=$pw"
  export QUARVEL_TEST_MY_CTL="$dir/myctl.sh"
  echo "test-services: MariaDB on 127.0.0.1:$port"
}

test_services_start() {
  QUARVEL_SERVICES_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-services.XXXXXX")"
  export QUARVEL_SERVICES_DIR
  chmod 755 "$QUARVEL_SERVICES_DIR"
  _quarvel_pg_start || unset QUARVEL_TEST_PG QUARVEL_TEST_PG_CTL
  _quarvel_fb_start || unset QUARVEL_TEST_FB QUARVEL_TEST_FB_DIR
  _quarvel_my_start || unset QUARVEL_TEST_MY QUARVEL_TEST_MY_CTL
  return 0
}

test_services_stop() {
  local dir="${QUARVEL_SERVICES_DIR:-}"
  [ -n "$dir" ] && [ -d "$dir" ] || return 0
  if [ -x "$dir/pg/pgctl.sh" ]; then
    "$dir/pg/pgctl.sh" stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/fb/server.pid" ]; then
    local pid
    pid="$(cat "$dir/fb/server.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  if [ -x "$dir/my/myctl.sh" ]; then
    "$dir/my/myctl.sh" stop >/dev/null 2>&1 ||
      { [ -f "$dir/my/mysqld.pid" ] && kill -9 "$(cat "$dir/my/mysqld.pid")" 2>/dev/null; } || true
  fi
  rm -rf "$dir"
  unset QUARVEL_SERVICES_DIR QUARVEL_TEST_PG QUARVEL_TEST_PG_CTL QUARVEL_TEST_FB QUARVEL_TEST_FB_DIR
  unset QUARVEL_TEST_MY QUARVEL_TEST_MY_CTL
  return 0
}

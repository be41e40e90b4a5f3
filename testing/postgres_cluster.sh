#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests of the team's service history: made in a short
# temporary folder (the socket path has a length limit), listening on a Unix socket there and on
# no TCP port, run as nobody when the tests run as root; removed again at the end.
#   postgres_cluster.sh start STATE_FILE   makes and starts it; STATE_FILE gets its folder
#   postgres_cluster.sh stop STATE_FILE    stops it and removes the folder
# Tests connect with "host=FOLDER port=5432 user=velmor dbname=postgres".
set -euo pipefail
cd /  # the server runs as another user, who may not enter the caller's folder
action="$1"
state="$2"
bin="${VELMOR_PG_BIN:-/usr/lib/postgresql/15/bin}"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --inh-caps=-all "$@"
  else
    "$@"
  fi
}

case "$action" in
  start)
    if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
      echo "FAILED: the PostgreSQL 15 server is not installed ($bin/initdb, $bin/pg_ctl missing);" \
        "run: flock /tmp/velmor-apt.lock bash scripts/install-deps.sh" >&2
      exit 1
    fi
    # A cluster left by an interrupted run goes first.
    [ -f "$state" ] && "$0" stop "$state" || true
    dir="$(mktemp -d /tmp/vpgXXXX)"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    echo "$dir" >"$state"
    as_owner "$bin/initdb" -D "$dir/data" -U velmor --auth=trust --no-sync -E UTF8 \
      --locale=C >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      exit 1
    }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=${VELMOR_PG_FSYNC:-off} -p 5432" \
      start >/dev/null || {
      cat "$dir/server.log" >&2
      exit 1
    }
    echo "PostgreSQL cluster at $dir"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir="$(cat "$state")"
    case "$dir" in /tmp/vpg*) ;; *) echo "not a cluster folder: $dir" >&2; exit 1 ;; esac
    if [ -d "$dir/data" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    rm -f "$state"
    ;;
  *)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the record tests and the benchmark: initdb into a temporary
# folder, run by an unprivileged user (root cannot run the server: it becomes the "postgres"
# user of the Debian package), listening on a Unix socket in that folder only, no TCP.
#   pg-cluster.sh start        prints the exports for the tests (eval "$(pg-cluster.sh start)")
#   pg-cluster.sh stop DIR     stops the server of DIR and removes the folder
set -euo pipefail

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
port=5433
runas=()
if [ "$(id -u)" -eq 0 ]; then
    runas=(runuser -u postgres --)
fi

start() {
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
        echo "PostgreSQL server programs not found (package postgresql)" >&2
        return 1
    fi
    if [ "$(id -u)" -eq 0 ] && ! id -u postgres >/dev/null 2>&1; then
        echo "no unprivileged user postgres to run the server" >&2
        return 1
    fi
    local dir
    dir="$(mktemp -d /tmp/kurvix-pg.XXXXXX)"
    chmod 0755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    # Trust on the socket only (reviewers aside, below): the folder is this run's, and nothing
    # listens on the network.
    if ! "${runas[@]}" "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 \
            --locale=C >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        return 1
    fi
    # Reviewers sign with their password, as at a plant: members of kurvix_reviewer are asked
    # for it; every other login stays trusted.
    { echo "local all +kurvix_reviewer scram-sha-256"; cat "$dir/data/pg_hba.conf"; } \
        >"$dir/pg_hba.conf.new"
    "${runas[@]}" cp "$dir/pg_hba.conf.new" "$dir/data/pg_hba.conf"
    rm -f "$dir/pg_hba.conf.new"
    if ! "${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-k $dir -c listen_addresses= -p $port" start >/dev/null; then
        cat "$dir/server.log" >&2
        rm -rf "$dir"
        return 1
    fi
    printf 'export KURVIX_TEST_PG_HOST=%q\n' "$dir"
    printf 'export KURVIX_TEST_PG_PORT=%q\n' "$port"
    printf 'export KURVIX_TEST_PG_ADMIN=postgres\n'
    # How a test stops and starts the server again (the fault "server gone mid-run").
    printf 'export KURVIX_TEST_PG_CTL=%q\n' "$(cd "$(dirname "$0")" && pwd)/pg-cluster.sh"
}

stop() {
    local dir="$1"
    [ -d "$dir/data" ] && "${runas[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

# Only the server of DIR, for a test: stop without removing, and start again.
pause() { "${runas[@]}" "$bindir/pg_ctl" -D "$1/data" -m fast -w stop >/dev/null; }
resume() {
    "${runas[@]}" "$bindir/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
        -o "-k $1 -c listen_addresses= -p $port" start >/dev/null
}

case "${1:-}" in
start) start ;;
stop) stop "$2" ;;
pause) pause "$2" ;;
resume) resume "$2" ;;
*) echo "usage: $0 start | stop DIR | pause DIR | resume DIR" >&2; exit 2 ;;
esac

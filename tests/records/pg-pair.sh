#!/usr/bin/env bash
# A throwaway PostgreSQL primary and its streaming standby (pg_basebackup -R) on loopback, for the
# failover test: trust on 127.0.0.1 only, each in a temporary folder, stopped and removed after.
#   pg-pair.sh start sync|async   prints DIR PRIMARY_PORT STANDBY_PORT on one line
#   pg-pair.sh kill DIR           SIGKILL to the primary's server, as a machine that dies
#   pg-pair.sh promote DIR        the standby becomes the primary
#   pg-pair.sh stop DIR           both stopped, the folder removed
set -euo pipefail

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
runas=()
if [ "$(id -u)" -eq 0 ]; then
    runas=(runuser -u postgres --)
fi

free_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 20000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

server_start() {
    local data="$1" port="$2" dir="$3"
    "${runas[@]}" "$bindir/pg_ctl" -D "$data" -l "$data.log" -w -t 60 \
        -o "-k $dir -c listen_addresses=127.0.0.1 -p $port" start >/dev/null
}

start() {
    local mode="$1"
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
        echo "PostgreSQL server programs not found (package postgresql)" >&2
        return 1
    fi
    local dir p1 p2
    dir="$(mktemp -d /tmp/kurvix-pair.XXXXXX)"
    chmod 0755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    p1="$(free_port)"
    p2="$(free_port)"
    while [ "$p2" = "$p1" ]; do p2="$(free_port)"; done
    if ! "${runas[@]}" "$bindir/initdb" -D "$dir/primary" -U postgres --auth=trust -E UTF8 \
            --locale=C >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        rm -rf "$dir"
        return 1
    fi
    {
        echo "wal_level = replica"
        echo "max_wal_senders = 4"
        echo "hot_standby = on"
        echo "fsync = on"
    } | "${runas[@]}" tee -a "$dir/primary/postgresql.conf" >/dev/null
    # Loopback only, for this run's folder.
    echo "host replication all 127.0.0.1/32 trust" |
        "${runas[@]}" tee -a "$dir/primary/pg_hba.conf" >/dev/null
    if ! server_start "$dir/primary" "$p1" "$dir"; then
        cat "$dir/primary.log" >&2
        stop "$dir"
        return 1
    fi
    "${runas[@]}" "$bindir/psql" -h 127.0.0.1 -p "$p1" -U postgres -d postgres -qAt \
        -c "CREATE DATABASE kurvix_records" >/dev/null
    if ! "${runas[@]}" "$bindir/pg_basebackup" -h 127.0.0.1 -p "$p1" -U postgres \
            -D "$dir/standby" -R -X stream >"$dir/basebackup.log" 2>&1; then
        cat "$dir/basebackup.log" >&2
        stop "$dir"
        return 1
    fi
    # The name the primary's synchronous_standby_names waits for.
    echo "primary_conninfo = 'host=127.0.0.1 port=$p1 user=postgres application_name=standby1'" |
        "${runas[@]}" tee -a "$dir/standby/postgresql.auto.conf" >/dev/null
    if ! server_start "$dir/standby" "$p2" "$dir"; then
        cat "$dir/standby.log" >&2
        stop "$dir"
        return 1
    fi
    # Synchronous only now: with no standby yet, every commit would wait for one.
    if [ "$mode" = sync ]; then
        "${runas[@]}" "$bindir/psql" -h 127.0.0.1 -p "$p1" -U postgres -d postgres -qAt \
            -c "ALTER SYSTEM SET synchronous_standby_names = 'standby1'" \
            -c "ALTER SYSTEM SET synchronous_commit = on" -c "SELECT pg_reload_conf()" >/dev/null
    fi
    # Streaming (and, synchronous, counted as such) before any writer starts.
    local want=async
    [ "$mode" = sync ] && want=sync
    for _ in $(seq 1 120); do
        if [ "$("${runas[@]}" "$bindir/psql" -h 127.0.0.1 -p "$p1" -U postgres -d postgres -qAt \
                -c "SELECT sync_state FROM pg_stat_replication WHERE state = 'streaming'" \
                2>/dev/null)" = "$want" ]; then
            echo "$dir $p1 $p2"
            return 0
        fi
        sleep 0.5
    done
    echo "the standby does not stream" >&2
    cat "$dir/standby.log" >&2
    stop "$dir"
    return 1
}

kill_primary() {
    local pid
    pid="$(head -n 1 "$1/primary/postmaster.pid")"
    kill -KILL "$pid"
    # The children go with the postmaster's death; wait until the port is free.
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
}

promote() { "${runas[@]}" "$bindir/pg_ctl" -D "$1/standby" -w -t 60 promote >/dev/null; }

stop() {
    local dir="$1" d pid
    for d in standby primary; do
        if [ -f "$dir/$d/postmaster.pid" ]; then
            pid="$(head -n 1 "$dir/$d/postmaster.pid")"
            "${runas[@]}" "$bindir/pg_ctl" -D "$dir/$d" -m immediate -w stop >/dev/null 2>&1 ||
                kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$dir"
}

case "${1:-}" in
start) start "${2:-async}" ;;
kill) kill_primary "$2" ;;
promote) promote "$2" ;;
stop) stop "$2" ;;
*) echo "usage: $0 start sync|async | kill DIR | promote DIR | stop DIR" >&2; exit 2 ;;
esac

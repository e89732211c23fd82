# shellcheck shell=bash
# Sourced by test.sh before ctest: a throwaway PostgreSQL cluster for the record tests, for both
# ctest runs, stopped and removed when test.sh exits (also on failure). Exports
# KURVIX_TEST_PG_HOST, _PORT, _ADMIN and _CTL. Never fails the caller: without a server the
# PostgreSQL cases skip and say why.

kurvix_pg_setup() {
    local here exports
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    if ! exports="$("$here/pg-cluster.sh" start)"; then
        echo "record test setup: no PostgreSQL cluster; the PostgreSQL cases skip" >&2
        return 0
    fi
    eval "$exports"
    # Keep whatever else runs at exit.
    local previous
    previous="$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")"
    # shellcheck disable=SC2064
    trap "\"$here/pg-cluster.sh\" stop \"$KURVIX_TEST_PG_HOST\"; ${previous:-:}" EXIT
    echo "record tests: PostgreSQL on socket $KURVIX_TEST_PG_HOST" >&2
}

kurvix_pg_setup || true
unset -f kurvix_pg_setup

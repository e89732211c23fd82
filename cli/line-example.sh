#!/bin/sh
# Four simulated converters on COM1..COM4, one data file written to all four, then stopped.
set -u
BUILD=${BUILD:-build}
work="$(mktemp -d)"                        # links, logs, settings and files of this run only
pids=""
trap 'kill $pids 2>/dev/null; wait; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
export XDG_CONFIG_HOME="$work/config"
conf="$XDG_CONFIG_HOME/VORTAL SYSTEMS/KURVIX-7.conf"
mkdir -p "$(dirname "$conf")" && echo "[Devices]" > "$conf"
for n in 1 2 3 4; do
    "$BUILD/sim/lnzp-sim" --link "$work/x$n" </dev/null >"$work/x$n.log" 2>&1 &
    pids="$pids $!"
    echo "COM$n=$work/x$n" >> "$conf"
done
for n in 1 2 3 4; do
    i=0; while [ ! -e "$work/x$n" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
done
# The data file: header, X1..X25, Y1..Y25 in 0.1 %.
{ printf '"LNZP"\r\n'
  for i in $(seq 0 24); do printf '%d\r\n' $((i * 45 - 50)); done
  for i in $(seq 0 24); do printf '%d\r\n' $((i * 40)); done; } > "$work/line.dat"

"$BUILD/cli/kurvix7-cli" write --ports COM1,COM2,COM3,COM4 "$work/line.dat" --json > "$work/line.jsonl"
rc=$?
# One line per port; the record system keeps the whole JSON line.
sed 's/.*"exit":\([0-9]\).*"outcome":"\([a-z-]*\)".*"port":"\([^"]*\)".*/\3 \2 exit \1/' "$work/line.jsonl"
echo "exit code $rc"
exit $rc

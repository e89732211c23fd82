#!/bin/sh
# Four simulated converters on COM1..COM4, one data file written to all four, then stopped.
set -u
BUILD=${BUILD:-build}
export XDG_CONFIG_HOME="$(mktemp -d)"      # settings of this run only
conf="$XDG_CONFIG_HOME/VORTAL SYSTEMS/KURVIX-7.conf"
mkdir -p "$(dirname "$conf")" && echo "[Devices]" > "$conf"
pids=""
for n in 1 2 3 4; do
    rm -f /tmp/x$n
    "$BUILD/sim/lnzp-sim" --link /tmp/x$n </dev/null >/tmp/x$n.log 2>&1 &
    pids="$pids $!"
    echo "COM$n=/tmp/x$n" >> "$conf"
done
trap 'kill $pids 2>/dev/null; rm -rf "$XDG_CONFIG_HOME"' EXIT
for n in 1 2 3 4; do
    i=0; while [ ! -e /tmp/x$n ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
done
# The data file: header, X1..X25, Y1..Y25 in 0.1 %.
{ printf '"LNZP"\r\n'
  for i in $(seq 0 24); do printf '%d\r\n' $((i * 45 - 50)); done
  for i in $(seq 0 24); do printf '%d\r\n' $((i * 40)); done; } > /tmp/line.dat

"$BUILD/cli/kurvix7-cli" write --ports COM1,COM2,COM3,COM4 /tmp/line.dat --json > /tmp/line.jsonl
rc=$?
# One line per port; the record system keeps the whole JSON line.
sed 's/.*"exit":\([0-9]\).*"outcome":"\([a-z-]*\)".*"port":"\([^"]*\)".*/\3 \2 exit \1/' /tmp/line.jsonl
echo "exit code $rc"
exit $rc

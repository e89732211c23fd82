#!/usr/bin/env bash
# Install what is missing, build, start the converter simulator on a pseudo-terminal and open
# the console wired to it (COM1 is the simulator, in a settings folder private to this run).
# Simulator options (see build/sim/lnzp-sim --help) can be given in KURVIX_SIM_OPTIONS,
# e.g. KURVIX_SIM_OPTIONS="--baud 9600 --keys" ./run.sh
# KURVIX_WEB=1 ./run.sh also starts the records site beside it, on http://127.0.0.1:8470/ (the
# same settings and records; KURVIX_WEB_LISTEN for another loopback port or unix:/PATH).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$ROOT"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Run it inside a desktop session, or on a virtual one:" >&2
    echo "    apt-get install -y xvfb xauth && xvfb-run -a ./run.sh" >&2
    exit 1
fi

ensure_packages "${RUN_PACKAGES[@]}"
# The console and the simulator only: the test programs are test.sh's (in build-asan/).
targets="kurvix7 lnzp-sim"
[ -z "${KURVIX_WEB:-}" ] || targets="$targets kurvix7-web"
BUILD_TARGETS="$targets" build_console "$BUILD_DIR"

RUN_DIR="$ROOT/.run"
CONFIG_HOME="$RUN_DIR/config"
SETTINGS="$CONFIG_HOME/VORTAL SYSTEMS/KURVIX-7.conf"
LINK="$RUN_DIR/lnzp-sim.tty"
mkdir -p "$(dirname "$SETTINGS")"

# Keep the port chosen in earlier runs; COM1 always leads to the simulator.
port=$(grep -s '^Port=' "$SETTINGS" | head -1 || true)
{
    echo "[General]"
    [ -n "$port" ] && echo "$port"
    echo
    echo "[Devices]"
    echo "COM1=$LINK"
} > "$SETTINGS"

rm -f "$LINK"
# shellcheck disable=SC2086
"$BUILD_DIR/sim/lnzp-sim" --link "$LINK" ${KURVIX_SIM_OPTIONS:-} </dev/null >"$RUN_DIR/sim.log" 2>&1 &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "$LINK" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || { echo "run.sh: the simulator did not start:" >&2; cat "$RUN_DIR/sim.log" >&2; exit 1; }
    sleep 0.1
done
echo "Converter simulator on $(readlink "$LINK") (COM1); its log: $RUN_DIR/sim.log"

if [ -n "${KURVIX_WEB:-}" ]; then
    listen="${KURVIX_WEB_LISTEN:-127.0.0.1:8470}"
    XDG_CONFIG_HOME="$CONFIG_HOME" "$BUILD_DIR/web/kurvix7-web" --listen "$listen" \
        >"$RUN_DIR/web.log" 2>&1 &
    WEB_PID=$!
    trap 'kill "$SIM_PID" "$WEB_PID" 2>/dev/null || true; wait "$SIM_PID" "$WEB_PID" 2>/dev/null || true' EXIT
    echo "Records site on $listen (its log: $RUN_DIR/web.log)"
fi

XDG_CONFIG_HOME="$CONFIG_HOME" "$BUILD_DIR/kurvix7"

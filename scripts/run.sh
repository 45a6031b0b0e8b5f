#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation on the demo plant with its embedded
# SQLite database, in a working copy under build/demo-root (the shipped example stays untouched).
#
# By default the terminals are simulated: a socat pseudo-terminal pair carries the demo's RTU line
# (the workstation opens /tmp/quarvel-demo/ttyV0, the simulator serves ttyV1) and two simulators serve
# the Modbus TCP stations on 127.0.0.1:15020 and :15021. They run in the background and stop when the
# workstation exits. Their output goes to build/demo-root/log/. Delete build/demo-root to start again
# from the shipped demo.
#
# QUARVEL_REAL_TERMINALS=1 starts no simulator: the workstation polls the lines that
# build/demo-root/Project/field.xml names (edit them on the field monitor's "Конфигурация" page).
#
# QUARVEL_BUILD_DIR names another build folder than build/ (the demo root then lies in it).
#
# Arguments are passed to the workstation, e.g. scripts/run.sh -Login:admin -Password:Tilda
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARVEL_BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
bin="$build/bin"
root="$build/demo-root"
if [ ! -d "$root" ]; then
  mkdir -p "$root"
  cp -r "$here/examples/demo/." "$root/"
  rm -f "$root/.gitattributes"
fi

pids=()
stop_simulators() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

if [ "${QUARVEL_REAL_TERMINALS:-0}" != "1" ]; then
  trap stop_simulators EXIT
  lines=/tmp/quarvel-demo
  logs="$root/log"
  mkdir -p "$lines" "$logs"
  rm -f "$lines/ttyV0" "$lines/ttyV1"
  socat "pty,raw,echo=0,link=$lines/ttyV0" "pty,raw,echo=0,link=$lines/ttyV1" 2>"$logs/socat.log" &
  pids+=($!)
  for _ in $(seq 50); do
    [ -e "$lines/ttyV0" ] && [ -e "$lines/ttyV1" ] && break
    sleep 0.1
  done
  # Terminals 1-2 on the first station, 3 on the second, 4-5 on the RTU line (see Project/field.xml).
  sim() {
    local name="$1"
    shift
    "$bin/termsim" --no-control "$@" </dev/null >"$logs/termsim-$name.log" 2>&1 &
    pids+=($!)
  }
  # One ore flow through the plant: feed, crusher and screen carry all of it, the stockpile and the
  # shipping belt 60 and 40 percent.
  sim tcp1 --tcp 15020 --slaves 1:dravel-25,2:dravel-usd --flow 1:1,2:1
  sim tcp2 --tcp 15021 --slaves 1:dravel-usd --flow 1:1
  sim rtu --rtu "$lines/ttyV1" --slaves 1:dravel-25,2:dravel-usd --flow 1:0.6,2:0.4
  for name in tcp1 tcp2 rtu; do
    for _ in $(seq 50); do
      grep -q '^ready' "$logs/termsim-$name.log" 2>/dev/null && break
      sleep 0.1
    done
    grep -q '^ready' "$logs/termsim-$name.log" || { echo "termsim $name did not start:" >&2; cat "$logs/termsim-$name.log" >&2; exit 1; }
  done
fi

# "Руководство" opens doc/РЭ_КАРНЕЛ_25.pdf of the working folder.
mkdir -p "$root/doc"
cp -f "$build/doc/РЭ_КАРНЕЛ_25.pdf" "$root/doc/" 2>/dev/null || true
cd "$root"
"$bin/quarvel" "$@"

#!/usr/bin/env bash
# Takes the pictures of the operator's manual on a virtual X server: the windows of the program on the
# demo plant with its terminals simulated (two Modbus TCP stations and an RTU line on a socat
# pseudo-terminal pair, on ports and a device of their own), so that the field monitor and the scheme
# show live values, and a few stored hours in its SQLite database; written to doc/manual/images/ as PNG.
# The pictures are kept in the repository; run this after a change of a window and commit them.
# Usage: scripts/manual-screenshots.sh [build-dir]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target manualshots termsim
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
socat "pty,raw,echo=0,link=$work/ttyV0" "pty,raw,echo=0,link=$work/ttyV1" 2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 50); do
  [ -e "$work/ttyV0" ] && [ -e "$work/ttyV1" ] && break
  sleep 0.1
done
sim() {
  local name="$1"
  shift
  "$build/bin/termsim" --no-control "$@" </dev/null >"$work/termsim-$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^ready' "$work/termsim-$name.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "termsim $name did not start:" >&2
  cat "$work/termsim-$name.log" >&2
  exit 1
}
sim tcp1 --tcp 0 --slaves 1:dravel-25,2:dravel-usd
sim tcp2 --tcp 0 --slaves 1:dravel-usd
sim rtu --rtu "$work/ttyV1" --slaves 1:dravel-25,2:dravel-usd
port() { sed -n 's/^ready.* tcp=\([0-9]*\).*/\1/p' "$work/termsim-$1.log" | head -n 1; }
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  "$build/tools/manualshots/manualshots" "$here/examples/demo" "$here/doc/manual/images" \
  "$(port tcp1)" "$(port tcp2)" "$work/ttyV0"

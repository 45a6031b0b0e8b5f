#!/usr/bin/env bash
# Configures and builds the workstation, the terminal simulator, the tests and the benchmarks.
# Usage: scripts/build.sh [build-dir]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR="$werror"
fi
cmake --build "$build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, starts the private database servers the tests use, and runs
# every test, then the fuzz targets briefly. Exit code: non-zero when any of them failed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
services="$here/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck disable=SC1090
  source "$services"
  test_services_start
  trap test_services_stop EXIT
fi
rc=0
# Fuzz targets of the configuration readers and the password decoder: a separate clang build with the
# address and undefined-behaviour sanitizers, a fixed number of runs each (QUARVEL_SKIP_FUZZ=1 skips).
if [ "${QUARVEL_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null 2>&1; then
  cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUARVEL_FUZZ=ON \
    -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF >/dev/null
  if ninja -C "$here/build-fuzz" fuzz_xml_config fuzz_ini_config fuzz_decrypt; then
    ctest --test-dir "$here/build-fuzz/fuzz" -L fuzz --output-on-failure -j 2 || rc=$?
  else
    echo "fuzz targets failed to build" >&2
    rc=1
  fi
fi

# The whole suite last, so that its summary closes the output.
cd "$here/build"
ctest --output-on-failure --timeout 900 -j 2 "$@" || rc=$?
exit "$rc"

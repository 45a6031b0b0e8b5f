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
# address and undefined-behaviour sanitizers, a fixed number of runs each (QUARVEL_SKIP_FUZZ=1 skips),
# or QUARVEL_FUZZ_SECONDS seconds each for a longer run, e.g. QUARVEL_FUZZ_SECONDS=600 scripts/test.sh.
if [ "${QUARVEL_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null 2>&1; then
  cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUARVEL_FUZZ=ON \
    -DQUARVEL_FUZZ_SECONDS="${QUARVEL_FUZZ_SECONDS:-0}" \
    -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF >/dev/null
  if ninja -C "$here/build-fuzz" fuzz_xml_config fuzz_ini_config fuzz_decrypt; then
    ctest --test-dir "$here/build-fuzz/fuzz" -L fuzz --output-on-failure -j 2 || rc=$?
  else
    echo "fuzz targets failed to build" >&2
    rc=1
  fi
fi

# Test programs again, built in their own folder with the address and undefined-behaviour sanitizers,
# so that memory faults and undefined behaviour fail CI (QUARVEL_SKIP_SANITIZE=1 skips). Not all of
# them: a sanitized build of every program would about double the time of this script as the project
# grows. These exercise the risky code: the readers of files and of terminal answers (configuration
# files, transports, framing, drivers, journals, statistics). SANITIZED_TESTS="" runs all of them;
# SANITIZED_TESTS="... db_saver app_tests end_to_end_tests" adds the database writers and the start-up.
if [ "${QUARVEL_SKIP_SANITIZE:-0}" != 1 ]; then
  SANITIZED_TESTS="${SANITIZED_TESTS-config_files_tests config_settings_tests staff_tests field_core_tests
    field_driver_tests field_line_tests scheme_editor_tests}"
  cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_SANITIZE=ON -DQUARVEL_BUILD_BENCH=OFF -DQUARVEL_WERROR=OFF >/dev/null
  targets=()
  regex=""
  for t in $SANITIZED_TESTS; do
    targets+=("$t")
    regex="${regex:+$regex|}^$t\$"
  done
  if [ -n "$SANITIZED_TESTS" ]; then targets+=(termsim); fi
  if nice cmake --build "$here/build-sanitize" --parallel "$(nproc)" ${targets[@]:+--target "${targets[@]}"}; then
    # Qt's own allocations that live until exit are no fault of ours: leaks are not checked here.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
      ctest --test-dir "$here/build-sanitize" --output-on-failure --timeout 900 -j 2 -LE fuzz \
      ${regex:+-R "$regex"} || rc=$?
  else
    echo "sanitizer build of the tests failed" >&2
    rc=1
  fi
fi

# The whole suite last, so that its summary closes the output.
cd "$here/build"
ctest --output-on-failure --timeout 900 -j 2 "$@" || rc=$?
exit "$rc"

#!/usr/bin/env bash
# Installs what is missing, builds, starts the private database servers the tests use, and runs
# every test, then the fuzz targets briefly. Exit code: non-zero when any of them failed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Each stage says how long it took, so that a slow stage shows in CI's output.
stage_start=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s" >&2
  stage_start=$SECONDS
}
"$here/scripts/install-deps.sh"
stage_done "installing packages"
"$here/scripts/build.sh"
stage_done "the main build"
export QT_QPA_PLATFORM=offscreen
services="$here/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck disable=SC1090
  source "$services"
  test_services_start
  trap test_services_stop EXIT
fi
rc=0
# Fuzz targets of the configuration readers, the password decoder and the workspace file: a separate
# clang build with the address and undefined-behaviour sanitizers, a fixed number of runs each
# (QUARVEL_SKIP_FUZZ=1 skips), or QUARVEL_FUZZ_SECONDS seconds each for a longer run, e.g.
# QUARVEL_FUZZ_SECONDS=600 scripts/test.sh.
if [ "${QUARVEL_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null 2>&1; then
  cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUARVEL_FUZZ=ON \
    -DQUARVEL_FUZZ_SECONDS="${QUARVEL_FUZZ_SECONDS:-0}" \
    -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF >/dev/null
  if ninja -C "$here/build-fuzz" fuzz_xml_config fuzz_ini_config fuzz_decrypt fuzz_workspace; then
    ctest --test-dir "$here/build-fuzz/fuzz" -L fuzz --output-on-failure -j 2 || rc=$?
  else
    echo "fuzz targets failed to build" >&2
    rc=1
  fi
  stage_done "the fuzz targets"
fi

# Test programs again, built in their own folder with the address, leak and undefined-behaviour
# sanitizers, so that memory faults, leaks and undefined behaviour fail CI (QUARVEL_SKIP_SANITIZE=1
# skips). The list holds the readers of files and of terminal answers (configuration files,
# transports, framing, drivers, journals, statistics), the database module and the saver against
# every server that scripts/test-services.sh starts, the start-up and shutdown of the program and
# the demo plant end to end, and the web server's request handling. SANITIZED_TESTS="" builds and
# runs every program; a list of names runs those, each with its variants (the tick-paced runs of the
# peer tests, the Xvfb run).
if [ "${QUARVEL_SKIP_SANITIZE:-0}" != 1 ]; then
  SANITIZED_TESTS="${SANITIZED_TESTS-config_files_tests config_settings_tests staff_tests field_core_tests
    field_driver_tests field_line_tests scheme_editor_tests plant_tests frame_grid_tests workspace_tests
    db_connect_string db_module db_saver db_saver_faults db_saver_outage db_convdb_editor
    app_tests app_shutdown_tests end_to_end_tests hourtable_e2e_tests
    service_tests service_run_tests service_process_tests web_security_tests}"
  # -O1 as the sanitizers' authors advise: it compiles faster than -O2 and keeps reports exact.
  cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_OPTIMIZE=-O1 \
    -DQUARVEL_SANITIZE=ON -DQUARVEL_BUILD_BENCH=OFF -DQUARVEL_WERROR=OFF >/dev/null
  targets=()
  regex=""
  for t in $SANITIZED_TESTS; do
    targets+=("$t")
    # CMake's regular expressions take at most nine groups: alternatives only.
    regex="${regex:+$regex|}^$t\$|^${t}_tickpacing\$|^${t}_x11\$"
  done
  if [ -n "$SANITIZED_TESTS" ]; then targets+=(termsim); fi
  if nice cmake --build "$here/build-sanitize" --parallel "$(nproc)" ${targets[@]:+--target "${targets[@]}"}; then
    # Leaks are checked; scripts/lsan.supp names the few that system libraries keep until exit.
    # The line timing test measures gaps of a few milliseconds, which the sanitizers' slowdown
    # stretches: it runs in the plain suite only.
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
      LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
      GTEST_FILTER="${GTEST_FILTER:--RtuLineTiming.*}" \
      ctest --test-dir "$here/build-sanitize" --output-on-failure --no-tests=error --timeout 900 -j 2 \
      -LE fuzz ${regex:+-R "$regex"} || rc=$?
  else
    echo "sanitizer build of the tests failed" >&2
    rc=1
  fi
  stage_done "the sanitized build and its tests"
fi

# The whole suite last, so that its summary closes the output.
cd "$here/build"
ctest --output-on-failure --timeout 900 -j 2 "$@" || rc=$?
exit "$rc"

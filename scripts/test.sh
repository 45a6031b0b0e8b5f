#!/usr/bin/env bash
# Installs what is missing, builds, starts the private database servers the tests use, and runs
# every test. Exit code: ctest's.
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
cd "$here/build"
ctest --output-on-failure --timeout 900 -j 2 "$@"

#!/usr/bin/env bash
# Makes a picture of the field monitor under Xvfb: the demo plant on the terminal simulator, the tree
# of ports, terminals and conveyors, and the live values of a terminal on the RTU line with their
# Russian captions. The end-to-end test takes the picture once the values are live; here it runs on
# the X platform of a virtual X server, so the picture is what that server shows.
# Usage: scripts/screenshot-monitor.sh [build-dir]   (default: build)
# Result: <build-dir>/screenshots/field-monitor.png (and field-monitor-journals.png, the journal page)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
rm -f "$build/screenshots/field-monitor.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  "$build/tests/app/end_to_end_tests" --gtest_filter='EndToEnd.*'
test -s "$build/screenshots/field-monitor.png"
echo "$build/screenshots/field-monitor.png"

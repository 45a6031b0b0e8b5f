#!/usr/bin/env bash
# Makes a picture of the demo's scheme tab under Xvfb: the workstation on the demo plant with the
# terminal simulator, the first workspace page with the live figures, lamps and the feed's curve. The
# scheme test takes the picture once the values are live; here it runs on the X platform of a virtual
# X server, so the picture is what that server shows.
# Usage: scripts/screenshot-scheme.sh [build-dir]   (default: build)
# Result: <build-dir>/screenshots/scheme.png
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
rm -f "$build/screenshots/scheme.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  "$build/tests/workspace/scheme_live_tests" --gtest_filter='SchemeLive.*'
test -s "$build/screenshots/scheme.png"
echo "$build/screenshots/scheme.png"

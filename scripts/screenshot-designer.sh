#!/usr/bin/env bash
# Makes a picture of the report designer under Xvfb: the demo's daily summary ("Сутки") with a field
# dragged from the data tree onto its master band, on the X platform of a virtual X server.
# Usage: scripts/screenshot-designer.sh [build-dir]   (default: build)
# Result: <build-dir>/screenshots/report-designer.png
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target report_designer_tests
rm -f "$build/screenshots/report-designer.png"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  QUARVEL_SCREENSHOTS="$build/screenshots" \
  "$build/tests/designer/report_designer_tests" --gtest_filter='ReportDesigner.FieldFromTheTree*'
test -s "$build/screenshots/report-designer.png"
echo "$build/screenshots/report-designer.png"

#!/usr/bin/env bash
# Makes a picture of one window under Xvfb, on the X platform of a virtual X server, so that the
# picture is what that server shows. The test that sets the window up takes the picture once it is
# ready (live values from the terminal simulator where the window shows any).
#   monitor   the field monitor on the demo plant: the tree of ports, terminals and conveyors and the
#             live values of a terminal on the RTU line (and field-monitor-journals.png, the journal page)
#   scheme    the demo's first workspace page with the live figures, lamps and the feed's curve
#   designer  the report designer on the demo's daily summary ("Сутки") with a field dragged from the
#             data tree onto its master band
# Usage: scripts/screenshot.sh NAME [build-dir]   (default build dir: build; needs scripts/install-deps.sh)
# Result: <build-dir>/screenshots/<picture>.png, whose path is printed
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="${1:-}"
build="${2:-$here/build}"
case "$name" in
  monitor)  target=end_to_end_tests;      program=tests/app/end_to_end_tests
            filter='EndToEnd.*';          picture=field-monitor.png ;;
  scheme)   target=scheme_live_tests;     program=tests/workspace/scheme_live_tests
            filter='SchemeLive.*';        picture=scheme.png ;;
  designer) target=report_designer_tests; program=tests/designer/report_designer_tests
            filter='ReportDesigner.FieldFromTheTree*'; picture=report-designer.png ;;
  *) echo "usage: $0 monitor|scheme|designer [build-dir]" >&2; exit 2 ;;
esac
[ -f "$build/CMakeCache.txt" ] || "$here/scripts/build.sh" "$build"
cmake --build "$build" --target "$target" termsim
rm -f "$build/screenshots/$picture"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  QUARVEL_SCREENSHOTS="$build/screenshots" \
  "$build/$program" --gtest_filter="$filter"
test -s "$build/screenshots/$picture"
echo "$build/screenshots/$picture"

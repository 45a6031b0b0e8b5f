#!/usr/bin/env bash
# Takes the pictures of the operator's manual on a virtual X server: the windows of the program on the
# demo plant (without terminals, with a few stored hours in its SQLite database), written to
# doc/manual/images/ as PNG. The pictures are kept in the repository; run this after a change of a
# window and commit the new pictures.
# Usage: scripts/manual-screenshots.sh [build-dir]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
cmake --build "$build" --target manualshots
xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
  "$build/tools/manualshots/manualshots" "$here/examples/demo" "$here/doc/manual/images"

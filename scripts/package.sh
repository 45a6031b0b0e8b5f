#!/usr/bin/env bash
# Builds the workstation and makes its Debian package: build/package/quarvel_<version>_amd64.deb,
# then shows lintian's findings on it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$build"
(cd "$build" && cpack -G DEB)
deb="$(ls -t "$build"/package/quarvel_*_amd64.deb | head -n 1)"
echo "$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb"
fi

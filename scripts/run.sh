#!/usr/bin/env bash
# Installs what is missing, builds, and starts the workstation on its embedded default: the demo
# plant on SQLite, in a working copy under build/demo-root (the shipped example stays untouched).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
root="$here/build/demo-root"
if [ ! -d "$root" ]; then
  mkdir -p "$root"
  cp -r "$here/examples/demo/." "$root/"
fi
cd "$root"
exec "$here/build/bin/quarvel" "$@"

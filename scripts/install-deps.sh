#!/usr/bin/env bash
# Installs every Debian 12 package the workstation, its tests and its benchmarks need.
# Idempotent: packages already present are skipped by apt itself.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-serialbus-dev qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools qt6-qpa-plugins qt6-translations-l10n qt6-httpserver-dev qt6-websockets-dev
  chromium chromium-driver python3-selenium
  libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase libqt6sql6-mysql libqt6sql6-odbc
  libgl-dev libxkbcommon-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  sqlite3 socat mbpoll xvfb xauth xdotool x11-utils faketime
  libxlsxwriter-dev libzip-dev libmodbus-dev
  poppler-utils libreoffice-calc-nogui lintian
  python3 python3-pymodbus python3-serial python3-serial-asyncio
  postgresql postgresql-client
  firebird3.0-server firebird3.0-utils
  mariadb-server mariadb-client
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The Firebird package asks for the SYSDBA password of the distribution's own server, which stays
# disabled (the tests start private servers with passwords of their own): answer with a random one.
fb_password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $fb_password" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The distribution's own services are not used: tests start private instances on loopback.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now firebird3.0 postgresql mariadb >/dev/null 2>&1 || true
fi

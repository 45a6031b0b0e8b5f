#!/usr/bin/env bash
# The Debian package as a plant PC receives it: built from this build folder, checked by lintian,
# unpacked into a temporary folder, and its program run from there: a command-line report of the
# packaged demo plant over a database with known figures.
# Usage: package_test.sh <build-folder>
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack did not make the package"; }
deb="$(ls "$tmp"/pkg/quarvel_*_amd64.deb 2>/dev/null | head -n 1)"
[ -n "$deb" ] || fail "no quarvel_<version>_amd64.deb in $(ls "$tmp/pkg")"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# Dependencies are computed from the binaries, not listed by hand only.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libqt6sql6 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log" >&2; fail "lintian reports errors"; }
  echo "lintian: $(grep -c '^E:' "$tmp/lintian.log" || true) errors, $(grep -c '^W:' "$tmp/lintian.log" || true) warnings"
fi

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quarvel usr/bin/termsim usr/share/quarvel/demo/Project/plant.xml \
  usr/share/quarvel/db/postgresql.sql usr/share/applications/quarvel.desktop \
  usr/share/icons/hicolor/scalable/apps/quarvel.svg usr/share/doc/quarvel/copyright; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
ls "$root"/usr/share/quarvel/doc/*.pdf >/dev/null 2>&1 || fail "the package lacks the manual"
grep -q '^Name\[ru\]=' "$root/usr/share/applications/quarvel.desktop" || fail "no Russian name in the desktop entry"

# A plant root from the packaged demo, with one day of known hours: conveyor c made 10 x c t an hour.
plant="$tmp/plant"
cp -r "$root/usr/share/quarvel/demo" "$plant"
sqlite3 "$plant/ConvStat.db" <<'SQL'
create table HOURSTAT (DT timestamp, YMDH integer not null, CONV_ID integer not null,
  SUMM double precision, FCOUNTER integer, WORKED smallint, STOPPED smallint, CHECKSUM integer);
with recursive h(n) as (select 0 union all select n + 1 from h where n < 47),
     c(id) as (select 1 union all select id + 1 from c where id < 5)
insert into HOURSTAT select strftime('%Y-%m-%dT%H:%M:%S.000', '2026-03-01 00:59:59', '+' || n || ' hours'),
  0, id, 10.0 * id, 1000 + 100 * n, 3000, 600, 0 from h, c;
SQL
out="$tmp/shift.pdf"
(cd "$plant" && QT_QPA_PLATFORM=offscreen "$root/usr/bin/quarvel" "-Report:Сводка" \
  "-From:2026-03-01 20:00" "-To:2026-03-02 08:00" "-Export:$out") ||
  fail "the packaged program's command-line report exited with $?"
text="$(pdftotext -layout "$out" -)"
grep -Eq 'Подача руды[[:space:]]+Руда[[:space:]]+120,00' <<<"$text" || { echo "$text" >&2; fail "the report lacks the feed's 120,00 t"; }
echo "command-line report of the packaged demo: $(wc -c <"$out") bytes, figures as stored"
echo "1 passed, 0 failed"

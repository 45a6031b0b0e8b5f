#!/usr/bin/env bash
# The Debian package as a plant PC receives it: built from this build folder, checked by lintian,
# unpacked into a temporary folder, and its program run from there: a command-line report of the
# packaged demo plant over a database with known figures, and the service mode polling the packaged
# simulator on a copy of the demo root for a bounded time.
# Usage: package_test.sh <build-folder>
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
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
  usr/share/icons/hicolor/scalable/apps/quarvel.svg usr/share/doc/quarvel/copyright \
  lib/systemd/system/quarvel.service usr/share/doc/quarvel/README.service; do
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

# The unit and the maintainer scripts: the service runs as its own user in /var/lib/quarvel.
unit="$root/lib/systemd/system/quarvel.service"
for line in 'Type=notify' 'User=quarvel' 'WorkingDirectory=/var/lib/quarvel' 'ExecStart=/usr/bin/quarvel -Service' \
  'Restart=on-failure'; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
ctl="$tmp/control"
dpkg-deb -e "$deb" "$ctl"
grep -q 'adduser --system' "$ctl/postinst" || fail "postinst creates no system user"
grep -q 'chown quarvel:quarvel /var/lib/quarvel' "$ctl/postinst" || fail "postinst does not give /var/lib/quarvel to the user"
grep -q 'adduser' <<<"$depends" || fail "Depends lacks adduser"
for script in postinst prerm postrm; do sh -n "$ctl/$script" || fail "$script is not a valid shell script"; done

# The service mode: the unpacked program, no display and no Qt platform named, on a copy of the demo
# root whose lines lead to the unpacked simulator (free TCP ports, a pseudo-terminal pair of its own).
svc="$tmp/service-root"
cp -r "$root/usr/share/quarvel/demo" "$svc"
lines="$tmp/lines"
mkdir -p "$lines"
sim() {
  local name="$1"
  shift
  "$root/usr/bin/termsim" --no-control "$@" </dev/null >"$tmp/termsim-$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^ready' "$tmp/termsim-$name.log" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$tmp/termsim-$name.log" >&2
  fail "the packaged simulator did not start ($name)"
}
sim tcp --tcp 0 --slaves 1:dravel-25,2:dravel-usd --tcp 0 --slaves 1:dravel-usd
ports=($(grep '^ready' "$tmp/termsim-tcp.log" | grep -o 'tcp=[0-9]*' | cut -d= -f2))
tcp1="${ports[0]:-}"
tcp2="${ports[1]:-}"
[ -n "$tcp1" ] && [ -n "$tcp2" ] || fail "no ports in the simulator's ready line"
convs=5
if command -v socat >/dev/null 2>&1; then
  socat "pty,raw,echo=0,link=$lines/ttyV0" "pty,raw,echo=0,link=$lines/ttyV1" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$lines/ttyV1" ] && break; sleep 0.1; done
  sim rtu --rtu "$lines/ttyV1" --slaves 1:dravel-25,2:dravel-usd
else
  convs=3 # the RTU line's two conveyors stay empty
fi
LC_ALL=C sed -i -e "s|IpPort=\"15020\"|IpPort=\"$tcp1\"|" -e "s|IpPort=\"15021\"|IpPort=\"$tcp2\"|" \
  -e "s|/tmp/quarvel-demo/ttyV0|$lines/ttyV0|" "$svc/Project/field.xml"

service() {
  (cd "$svc" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quarvel" -Service)
}
rows() { sqlite3 "$svc/ConvStat.db" "select count(distinct CONV_ID) from HOURSTAT" 2>/dev/null || echo 0; }
started=$(date +%s%N)
# The subshell becomes the program (exec), so that $! is the service's own process.
(cd "$svc" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quarvel" -Service) \
  2>"$tmp/service.err" &
spid=$!
pids+=($spid)
filled=""
for _ in $(seq 600); do # at most a minute
  kill -0 "$spid" 2>/dev/null || { cat "$tmp/service.err" >&2; fail "the service ended by itself"; }
  if [ "$(rows)" -ge "$convs" ]; then filled=$(( ($(date +%s%N) - started) / 1000000 )); break; fi
  sleep 0.1
done
[ -n "$filled" ] || { cat "$tmp/service.err" >&2; fail "HOURSTAT did not get the journals' hours of $convs conveyors"; }
echo "service mode: journals of $convs conveyors in HOURSTAT after $filled ms, $(sqlite3 "$svc/ConvStat.db" 'select count(*) from HOURSTAT') rows"

# A second service on the same root refuses, in Russian, with exit code 3.
set +e
service 2>"$tmp/second.err"
code=$?
set -e
[ "$code" -eq 3 ] || { cat "$tmp/second.err" >&2; fail "a second service on the same root exited with $code"; }
grep -q 'уже используется другой копией' "$tmp/second.err" || fail "the refusal does not say why"

# SIGTERM: an orderly end, exit code 0, nothing left in the queue.
kill -TERM "$spid"
stop_started=$(date +%s%N)
for _ in $(seq 300); do kill -0 "$spid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$spid" 2>/dev/null && fail "the service was still running 30 s after SIGTERM"
set +e
wait "$spid"
code=$?
set -e
echo "service mode: ended $(( ($(date +%s%N) - stop_started) / 1000000 )) ms after SIGTERM, exit code $code"
[ "$code" -eq 0 ] || { cat "$tmp/service.err" >&2; fail "the service exited with $code after SIGTERM"; }
log="$svc/log/quarvel.log"
grep -q 'Запуск службы' "$log" || fail "the log file lacks the start-up line"
grep -q 'уже используется другой копией' "$log" || fail "the log file lacks the refusal"
grep -q 'в очереди осталось записей - 0' "$log" || { cat "$log" >&2; fail "records were left in the queue"; }
echo "2 passed, 0 failed"

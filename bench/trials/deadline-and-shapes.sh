#!/usr/bin/env bash
# Unattended runs that must end, each with its exit code and its log line: a SQL Server
# address that accepts and never answers (through FreeTDS), the same under a 2 s deadline,
# a CSV of 100,000 columns, an XML file cut short while it is read, a clock two days ahead
# (faketime) followed by a plain night, and a day's log in a read-only bind mount.
# Usage: bench/trials/deadline-and-shapes.sh [BIN_DIR]   (run as root for the bind mount)
set -uo pipefail
cd "$(dirname "$0")/../.."
BIN=$(realpath "${1:-build/debug/bin}")
WORK=$(mktemp -d /tmp/kx-deadline-trial.XXXXXX)
echo "folder: $WORK"

fresh() { # fresh DIR: a program folder with a sandbox and a staff list of 3 people
  mkdir -p "$1" && cp "$BIN/kximport" "$1/"
  "$BIN/acs-sandbox" init "$1/acs.db" --sample --settings "$1" >/dev/null
  printf 'Фамилия;Таб\r\nИванов;11\r\nПетров;12\r\nСидоров;13\r\n' | iconv -t cp1251 > "$1/staff.csv"
  "$BIN/kxsettings" "$1" --set "FilePath=$1/staff.csv" --set HeadrLine=1 \
    --set ComboInd.0=1 --set ComboInd.1=9 >/dev/null
}
run() { # run DIR [prefix...]: prints exit code, seconds, peak RSS and the log's last lines
  local dir=$1; shift
  rm -f "$dir"/*_Log.txt
  local t0=$(date +%s.%N)
  ( cd "$dir" && env -u DISPLAY QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' -o "$WORK/rss" \
      timeout 900 "$@" ./kximport /-a 2>/dev/null ); local rc=$?
  printf '  exit %s  %.1f s  %s MB\n' "$rc" "$(echo "$(date +%s.%N) - $t0" | bc)" \
    "$(( $(tail -n 1 "$WORK/rss" 2>/dev/null || echo 0) / 1024 ))"
  cat "$dir"/*_Log.txt 2>/dev/null | iconv -f cp1251 | tr -d '\r' | grep -v '^$' | tail -n "${LINES_SHOWN:-3}" | sed 's/^/    /'
}
employees() { local db=$1; [ -f "$db" ] || db=$1/acs.db; python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM EMPLOYEE').fetchone()[0])" "$db"; }

echo "== silent SQL Server listener through FreeTDS"
python3 -c "
import socket,time
s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(16); print(s.getsockname()[1],flush=True)
c=[]
while True: c.append(s.accept()[0])" > "$WORK/port" &
LISTENER=$!
sleep 0.5
fresh "$WORK/silent"
KX_DB="Provider=SQLOLEDB;Data Source=127.0.0.1,$(cat "$WORK/port");Initial Catalog=KX;User ID=kx;Password=x" \
  "$BIN/kxsettings" "$WORK/silent" --secret ConectionStringKX --from-env KX_DB >/dev/null
LINES_SHOWN=4 run "$WORK/silent"
echo "== the same, MaxRunSeconds=2"
"$BIN/kxsettings" "$WORK/silent" --set MaxRunSeconds=2 >/dev/null
LINES_SHOWN=2 run "$WORK/silent"
kill $LISTENER

echo "== a CSV of 100,000 columns and 4 rows"
fresh "$WORK/wide"
python3 -c "
import sys
with open(sys.argv[1],'w',newline='') as f:
    for r in range(4): f.write(';'.join('v%d'%c for c in range(100000))+'\r\n')" "$WORK/wide/staff.csv"
run "$WORK/wide"

echo "== an XML file of 150 MB cut to 1 KB while it is read"
fresh "$WORK/cut"
python3 -c "
import sys
with open(sys.argv[1],'w') as f:
    f.write('<?xml version=\"1.0\" encoding=\"UTF-8\"?><staff>')
    for i in range(1500000): f.write('<p><a>Фамилия%d</a><b>%d</b></p>\n' % (i, i))
    f.write('</staff>')" "$WORK/cut/staff.xml"
"$BIN/kxsettings" "$WORK/cut" --set "FilePath=$WORK/cut/staff.xml" --set HeadrLine=0 >/dev/null
( sleep 2.2; truncate -s 1024 "$WORK/cut/staff.xml" ) &
run "$WORK/cut"
wait

echo "== a night under a clock two days ahead, then a plain night on a new list"
fresh "$WORK/ahead"
if command -v faketime >/dev/null; then
  run "$WORK/ahead" faketime -f +2d
  echo "    LastUpdate: $(grep -a '^LastUpdate' "$WORK/ahead/DoziVuvaviRevav.ini")  employees $(employees "$WORK/ahead")"
  sleep 1.1
  printf 'Фамилия;Таб\r\nИванов;11\r\nПетров;12\r\nСидоров;13\r\nНовиков;14\r\n' | iconv -t cp1251 > "$WORK/ahead/staff.csv"
  run "$WORK/ahead"
  echo "    employees $(employees "$WORK/ahead") (want 4)"
else
  echo "  faketime not installed (scripts/setup installs it)"
fi

echo "== the day's log in a read-only bind mount (the database and the list elsewhere)"
mkdir -p "$WORK/ro" "$WORK/ro-data" && cp "$BIN/kximport" "$WORK/ro/"
"$BIN/acs-sandbox" init "$WORK/ro-data/acs.db" --sample --settings "$WORK/ro" >/dev/null
printf 'Фамилия;Таб\r\nИванов;11\r\n' | iconv -t cp1251 > "$WORK/ro-data/staff.csv"
"$BIN/kxsettings" "$WORK/ro" --set "FilePath=$WORK/ro-data/staff.csv" --set HeadrLine=1 \
  --set ComboInd.0=1 --set ComboInd.1=9 >/dev/null
if mount --bind "$WORK/ro" "$WORK/ro" && mount -o remount,bind,ro "$WORK/ro"; then
  run "$WORK/ro"
  echo "    employees $(employees "$WORK/ro-data") (imported; only the log could not be written)"
  umount "$WORK/ro"
else
  echo "  no bind mount here (run as root)"
fi

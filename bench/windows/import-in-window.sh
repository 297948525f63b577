#!/usr/bin/env bash
# The interactive import in the window against the unattended run of the same list, and the
# wait after "Остановить перенос":
#   bench/windows/import-in-window.sh [ROWS] [WORKDIR]     (default 100000 rows)
# Each side imports the list into a fresh sandbox; the unattended time is net of a 1-row run
# (the start and its 1.5 s delay), the window's is the press to the end of the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
ROWS=${1:-100000}
WORK=${2:-/tmp/kx-import-window}
cmake --preset release >/dev/null
cmake --build --preset release --target kximport acs-sandbox kxsettings import_in_window >/dev/null
BIN=$ROOT/build/release/bin
rm -rf "$WORK" && mkdir -p "$WORK"
list() { # N FILE: the shared peer's list shape, cp1251
  python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
rows = ["ФИО;Таб;Группа;Должность;Ключ;График;Уровень"]
rows += [f"Сотрудник{i} Имя Отчество;{i+1};Завод&Цех {i%20}&Участок {i%7};Должность {i%50};"
         f"{5000000+i};График {i%5};Уровень {i%10}" for i in range(n)]
open(path, "wb").write(("\r\n".join(rows) + "\r\n").encode("cp1251"))
PY
}
folder() { # NAME ROWS
  local d=$WORK/$1
  mkdir -p "$d"
  cp "$BIN/kximport" "$d/kximport-$1"
  list "$2" "$d/list.csv"
  "$BIN/acs-sandbox" init "$d/acs.db" --sample --settings "$d" >/dev/null
  "$BIN/kxsettings" "$d" --set "FilePath=$d/list.csv" --set HeadrLine=1 --set ComboInd.0=4 \
    --set ComboInd.1=9 --set ComboInd.2=7 --set ComboInd.3=6 --set ComboInd.4=10 \
    --set ComboInd.5=23 --set ComboInd.6=24 >/dev/null
  touch -d '1 hour ago' "$d/list.csv"
}
unattended() { # NAME: seconds of the whole process
  local d=$WORK/$1 s e
  s=$(date +%s.%N)
  (cd "$d" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "./kximport-$1" /-a >/dev/null 2>&1)
  e=$(date +%s.%N)
  python3 -c "print(f'{$e - $s:.3f}')"
}
folder one 1
folder auto "$ROWS"
folder window "$ROWS"
folder stop "$ROWS"
start=$(unattended one)
auto=$(unattended auto)
window=$("$BIN/import_in_window" "$WORK/window" | awk '/^import/ {print $2}')
stop=$("$BIN/import_in_window" "$WORK/stop" --stop-after-ms 3000 | awk '/^stop/ {print $2}')
python3 - "$ROWS" "$start" "$auto" "$window" "$stop" <<'PY'
import sys
rows, start, auto, window, stop = int(sys.argv[1]), *map(float, sys.argv[2:])
net = auto - start
print(f"unattended, {rows} new rows: {auto:.2f} s, net of the start ({start:.2f} s) {net:.2f} s, {rows / net:.0f} rows/s")
print(f"window, the same list: {window:.2f} s, {rows / window:.0f} rows/s, {window / net:.2f}x the unattended net")
print(f"stop pressed 3 s into the run: the run ended {stop * 1000:.0f} ms later")
PY

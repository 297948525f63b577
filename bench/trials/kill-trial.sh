#!/usr/bin/env bash
# kill -9 of an unattended 20,000-row import at five points (by employees written so far),
# each followed by a rerun to its end; after each rerun: integrity, no duplicate
# employees, no employee without its key, no duplicated link rows.
# Usage: bench/trials/kill-trial.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/debug/bin}
RUN=$(mktemp -d /tmp/kx-kill-trial.XXXXXX)
cp "$BIN/kximport" "$RUN/"
python3 - "$RUN/staff.csv" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='cp1251', newline='') as f:
    f.write('Фамилия;Таб;Ключ;График;Уровень\r\n')
    for i in range(1, 20001):
        f.write(f'Сотрудник{i};{i};{100000 + i};График{i % 7};Уровень{i % 5}\r\n')
PY
fresh() {
  rm -f "$RUN"/acs.db* "$RUN"/DoziVuvaviRevav.ini
  "$BIN/acs-sandbox" init "$RUN/acs.db" --sample --settings "$RUN" >/dev/null
  "$BIN/kxsettings" "$RUN" --set "FilePath=$RUN/staff.csv" --set HeadrLine=1 \
    --set key1Format=0 --set DateFormat=0 --set ComboInd.0=1 --set ComboInd.1=9 \
    --set ComboInd.2=10 --set ComboInd.3=23 --set ComboInd.4=24 >/dev/null
}
q() { python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1], timeout=30); print(c.execute(sys.argv[2]).fetchone()[0])" "$RUN/acs.db" "$1"; }
check() {
  echo "  integrity=$(q 'PRAGMA integrity_check')" \
       "employees=$(q 'SELECT count(*) FROM EMPLOYEE')" \
       "dup-employees=$(q 'SELECT count(*) FROM (SELECT TableNumber FROM EMPLOYEE GROUP BY 1 HAVING count(*)>1)')" \
       "without-key=$(q 'SELECT count(*) FROM EMPLOYEE e WHERE NOT EXISTS (SELECT 1 FROM AcsKey2EmployeeAssignment a WHERE a.EmployeeId=e._id AND a.AssignmentModificationType=0)')" \
       "dup-schedule-links=$(q 'SELECT count(*) FROM (SELECT 1 FROM EmployeeWorkSchedule GROUP BY EmployeeId, WorkScheduleId HAVING count(*)>1)')" \
       "dup-level-links=$(q 'SELECT count(*) FROM (SELECT 1 FROM EmployeeAcsAccessLevel GROUP BY EmployeeId, AcsAccessLevelId HAVING count(*)>1)')" \
       "schedule-links=$(q 'SELECT count(*) FROM EmployeeWorkSchedule')" \
       "level-links=$(q 'SELECT count(*) FROM EmployeeAcsAccessLevel')"
}
run() { ( cd "$RUN" && env -u DISPLAY QT_QPA_PLATFORM=offscreen ./kximport /-a ) >/dev/null 2>&1; }
for point in 1500 5000 9000 13000 17500; do
  fresh
  ( cd "$RUN" && exec env -u DISPLAY QT_QPA_PLATFORM=offscreen ./kximport /-a ) >/dev/null 2>&1 &
  pid=$!
  while kill -0 $pid 2>/dev/null; do
    n=$(q 'SELECT count(*) FROM EMPLOYEE')
    [ "$n" -ge "$point" ] && break
    sleep 0.05
  done
  kill -9 $pid 2>/dev/null || true; wait $pid 2>/dev/null || true
  echo "== killed at $(q 'SELECT count(*) FROM EMPLOYEE') employees (point $point)"
  check
  start=$(date +%s); run
  echo "== rerun to the end ($(( $(date +%s) - start )) s)"
  check
done
echo "folder: $RUN"

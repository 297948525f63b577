#!/usr/bin/env bash
# Another writer holds the sandbox's write lock for 20 s while an unattended import of
# 300 rows with keys and schedules starts; then a run on the unchanged file and one on the
# touched file. Prints the counts that must hold: 300 employees once each, key 1 each, one
# schedule link each. Usage: bench/trials/lock-trial.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/debug/bin}
RUN=$(mktemp -d /tmp/kx-lock-trial.XXXXXX)
cp "$BIN/kximport" "$RUN/"
"$BIN/acs-sandbox" init "$RUN/acs.db" --sample --settings "$RUN" >/dev/null
python3 - "$RUN/staff.csv" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='cp1251', newline='') as f:
    f.write('Фамилия;Таб;Ключ;График\r\n')
    for i in range(1, 301):
        f.write(f'Сотрудник{i};{i};{100000 + i};Пятидневка\r\n')
PY
"$BIN/kxsettings" "$RUN" --set "FilePath=$RUN/staff.csv" --set HeadrLine=1 \
  --set key1Format=0 --set DateFormat=0 \
  --set ComboInd.0=1 --set ComboInd.1=9 --set ComboInd.2=10 --set ComboInd.3=23 >/dev/null

count() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])" "$RUN/acs.db" "$1"; }
report() {
  echo "  employees $(count 'SELECT count(*) FROM EMPLOYEE') distinct numbers $(count 'SELECT count(DISTINCT TableNumber) FROM EMPLOYEE')"
  echo "  key-1 assignments in force $(count 'SELECT count(*) FROM AcsKey2EmployeeAssignment WHERE AssignmentModificationType=0 AND IndexNumberOfAssignedKey=1')" \
       "employees without key $(count 'SELECT count(*) FROM EMPLOYEE e WHERE NOT EXISTS (SELECT 1 FROM AcsKey2EmployeeAssignment a WHERE a.EmployeeId=e._id)')"
  echo "  schedule links $(count 'SELECT count(*) FROM EmployeeWorkSchedule') duplicated $(count 'SELECT count(*) FROM (SELECT EmployeeId, WorkScheduleId FROM EmployeeWorkSchedule GROUP BY 1,2 HAVING count(*)>1)')"
  echo "  integrity $(count 'PRAGMA integrity_check')"
  echo "  LastUpdate $(grep -a '^LastUpdate' "$RUN/DoziVuvaviRevav.ini" || echo none)"
}
run() { ( cd "$RUN" && env -u DISPLAY QT_QPA_PLATFORM=offscreen ./kximport /-a ); }

echo "== run 1: write lock held for 20 s by another writer"
python3 - "$RUN/acs.db" <<'PY' &
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('BEGIN IMMEDIATE')
c.execute("UPDATE variables SET value = value WHERE name = 'version'")
time.sleep(20)
c.execute('COMMIT')
PY
LOCKER=$!
sleep 0.5
start=$(date +%s)
run
echo "  run took $(( $(date +%s) - start )) s"
wait $LOCKER
report
echo "== run 2: unchanged file"
run; report
echo "== run 3: touched file"
sleep 1; touch "$RUN/staff.csv"
run; report
iconv -f cp1251 -t utf-8 "$RUN"/*_Log.txt | grep -c "Критическая ошибка" | sed 's/^/  critical lines in log: /'
echo "folder: $RUN"

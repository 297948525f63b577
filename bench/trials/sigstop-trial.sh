#!/usr/bin/env bash
# An unattended import of 300 rows that assigns key 1 through the service; the service is
# stopped (SIGSTOP) once it has answered the check. (Stopped inside a key assignment it
# would hold the sandbox database's write lock, and every row would wait out the busy
# time-out instead.) The run must
# end within a few minutes, each row that needed the service logged.
# Usage: bench/trials/sigstop-trial.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=${1:-build/debug/bin}
RUN=$(mktemp -d /tmp/kx-stop-trial.XXXXXX)
cp "$BIN/kximport" "$RUN/"
"$BIN/acs-sandbox" init "$RUN/acs.db" --sample --settings "$RUN" --tls-dir "$RUN/tls" >/dev/null
python3 - "$RUN/staff.csv" <<'PY'
import sys
with open(sys.argv[1], 'w', encoding='cp1251', newline='') as f:
    f.write('Фамилия;Таб;Ключ\r\n')
    for i in range(1, 301):
        f.write(f'Сотрудник{i};{i};{100000 + i}\r\n')
PY
export KX_TRIAL_PW=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
"$BIN/acs-sandbox" serve "$RUN/acs.db" --port 0 --tls-dir "$RUN/tls" --login trial \
  --password-env KX_TRIAL_PW --record "$RUN/requests.log" >"$RUN/serve.out" 2>&1 &
SERVE=$!
trap 'kill -CONT $SERVE 2>/dev/null; kill $SERVE 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  PORT=$(sed -n 's#.*https://127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$RUN/serve.out" | head -n1)
  [ -n "${PORT:-}" ] && break; sleep 0.1
done
"$BIN/kxsettings" "$RUN" --set "FilePath=$RUN/staff.csv" --set HeadrLine=1 --set KeyFromApi=1 \
  --set "ServerURL=127.0.0.1:$PORT" --set Login=trial --secret Pass --from-env KX_TRIAL_PW \
  --set "Service.CaFile=$RUN/tls/ca.pem" --set key1Format=0 \
  --set ComboInd.0=1 --set ComboInd.1=9 --set ComboInd.2=10 >/dev/null
start=$(date +%s)
( cd "$RUN" && env -u DISPLAY QT_QPA_PLATFORM=offscreen ./kximport /-a ) >"$RUN/run.out" 2>&1 &
RUNPID=$!
until grep -qs GetVariable "$RUN/requests.log"; do sleep 0.01; done
kill -STOP $SERVE
echo "== service stopped after $(( $(date +%s) - start )) s"
wait $RUNPID
echo "== run ended after $(( $(date +%s) - start )) s"
LOG="$RUN/log.utf8"; iconv -f cp1251 -t utf-8 "$RUN"/*_Log.txt > "$LOG"
echo "  failure lines: $(grep -a -c 'Ошибка присвоения ключа' "$LOG")"
echo "  employees: $(python3 -c "import sqlite3; print(sqlite3.connect('$RUN/acs.db').execute('select count(*) from EMPLOYEE').fetchone()[0])")"
grep -a -m3 'Ошибка присвоения ключа\|Подключение' "$LOG" | sed 's/^/  /'
echo "folder: $RUN"

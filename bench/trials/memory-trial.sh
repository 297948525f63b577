#!/usr/bin/env bash
# Peak memory and time of two files that once cost gigabytes (target: under 600 MB each,
# the long cell under 10 s):
#   - an unattended import of a CSV with one 60 MB cell (the grid paints while it runs);
#   - a 200 MB XML file (records of 100 attributes) read by kxread and imported unattended.
# Usage: bench/trials/memory-trial.sh [BIN_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=$(cd "${1:-build/debug/bin}" && pwd)
RUN=$(mktemp -d /tmp/kx-memory-trial.XXXXXX)
trap 'rm -rf "$RUN"' EXIT
cp "$BIN/kximport" "$RUN/"
python3 - "$RUN" <<'PY'
import os, sys
d = sys.argv[1]
with open(os.path.join(d, 'cell.csv'), 'w', encoding='cp1251', newline='') as f:
    f.write('Фамилия;Таб;Комментарий\r\n')
    f.write('Длиннов;1;' + 'Примечание ' * (60 * 1024 * 1024 // 11) + '\r\n')
    f.write('Короткий;2;x\r\n')
with open(os.path.join(d, 'staff.xml'), 'w', encoding='utf-8') as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<staff>\n')
    size, i = 0, 0
    while size < 200 * 1024 * 1024:
        i += 1
        attrs = ' '.join(f'f{k}="Значение {i} {k:03d} abcdef"' for k in range(100))
        line = f' <p {attrs}/>\n'
        f.write(line)
        size += len(line.encode('utf-8'))
    f.write('</staff>\n')
PY
ls -l "$RUN/cell.csv" "$RUN/staff.xml" | awk '{print "  " $5 " bytes " $9}'

measure() { # LABEL COMMAND...: peak resident memory and wall time
  local label=$1 out
  shift
  out=$(mktemp)
  /usr/bin/time -v "$@" >/dev/null 2>"$out" || true
  printf '%-34s peak %5d MB  wall %s\n' "$label" \
    $(( $(awk -F': ' '/Maximum resident set size/ {print $2}' "$out") / 1024 )) \
    "$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$out")"
  rm -f "$out"
}
import_file() { # FILE COMBOIND...
  local file=$1
  shift
  rm -f "$RUN"/acs.db* "$RUN"/DoziVuvaviRevav.ini "$RUN"/*_Log.txt
  "$BIN/acs-sandbox" init "$RUN/acs.db" --sample --settings "$RUN" >/dev/null
  "$BIN/kxsettings" "$RUN" --set "FilePath=$file" --set HeadrLine=1 --set DateFormat=0 "$@" \
    >/dev/null
  measure "import $(basename "$file")" \
    bash -c "cd '$RUN' && exec env -u DISPLAY QT_QPA_PLATFORM=offscreen ./kximport /-a"
  grep -a -E 'Перенесенно новых записей|Критическая' "$RUN"/*_Log.txt | iconv -f cp1251 -t utf-8 |
    sed 's/^/    /' || true
}

measure "kxread cell.csv" "$BIN/kxread" "$RUN/cell.csv"
import_file "$RUN/cell.csv" --set ComboInd.0=1 --set ComboInd.1=11
measure "kxread staff.xml" "$BIN/kxread" "$RUN/staff.xml"
import_file "$RUN/staff.xml" --set ComboInd.0=1 --set ComboInd.1=11

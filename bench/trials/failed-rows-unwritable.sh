#!/usr/bin/env bash
# An unattended run whose failed-rows file cannot be written: a list of two rows, one of
# which fails, and a folder in place of the file's name (the clock held by faketime, so
# that the names of every second of that minute are taken). The run must say so in the
# log, exit 1 and keep LastUpdate, so that the next night tries the row again.
# Usage: bench/trials/failed-rows-unwritable.sh [BIN_DIR]
set -uo pipefail
cd "$(dirname "$0")/../.."
BIN=$(realpath "${1:-build/debug/bin}")
W=$(mktemp -d /tmp/kx-failed-rows-trial.XXXXXX)
cp "$BIN/kximport" "$W/"
"$BIN/acs-sandbox" init "$W/acs.db" --sample --settings "$W" >/dev/null
printf '\xef\xbb\xbfФамилия;Таб\r\nПолнов;501\r\n;502\r\n' > "$W/staff.csv"
"$BIN/kxsettings" "$W" --set "FilePath=$W/staff.csv" --set HeadrLine=1 \
  --set ComboInd.0=1 --set ComboInd.1=9 >/dev/null
for m in 00 01; do for s in $(seq -w 0 59); do mkdir "$W/12_${m}_${s}_04_01_2027_Failed.csv"; done; done
(cd "$W" && DONT_FAKE_MONOTONIC=1 faketime '2027-01-04 12:00:00' \
  env QT_QPA_PLATFORM=offscreen ./kximport /-a >/dev/null 2>&1)
echo "exit $?"
iconv -f cp1251 -t utf-8 "$W"/*_Log.txt | grep -E "строк с ошибками|Строки с ошибками|Перенесенно новых"
if grep -q "^LastUpdate=" "$W"/*.ini; then echo "LastUpdate stored"; else echo "LastUpdate kept"; fi

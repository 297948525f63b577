#!/usr/bin/env bash
# Opening a 200,000-row list in the main window against the reader alone, one run:
#   bench/windows/run.sh [WORKDIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/bench/common.sh"
SHARED=$(kx_shared_bench "$ROOT")
WORK=${1:-/tmp/kx-window-bench}
mkdir -p "$WORK"
cmake --preset release >/dev/null
cmake --build --preset release --target open_to_paint >/dev/null
BIN=$ROOT/build/release/bin/open_to_paint
cd "$WORK"
[ -f staff_utf8.csv ] || /usr/bin/python3 "$SHARED/gen_staff_files.py" csv
for mode in --reader-only ""; do
  /usr/bin/time -f '%M' -o rss.out "$BIN" staff_utf8.csv $mode | tee out.txt
  echo "peak-rss-mb $(( $(tail -n1 rss.out) / 1024 ))"
done

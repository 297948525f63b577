#!/usr/bin/env bash
# Reader benchmark against the peers, all measured in this one run.
#   bench/readers/run.sh [WORKDIR]    (default WORKDIR: /tmp/kx-reader-bench)
# Builds the release preset, makes the inputs with the shared generator (again when their
# checksums no longer match), checks that each reader and its peers read the same rows and
# cells, then times each reader and each peer as a whole process (median wall seconds and
# peak RSS of RUNS runs, from /usr/bin/time) and prints the ratios. A failed read or a
# disagreement stops the run before anything is timed.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/bench/common.sh"
SHARED=$(kx_shared_bench "$ROOT")
WORK=${1:-/tmp/kx-reader-bench}
RUNS=${RUNS:-5}
mkdir -p "$WORK"

cmake --preset release >/dev/null
cmake --build --preset release --target kxload kxread >/dev/null
KXLOAD=$ROOT/build/release/bin/kxload

cd "$WORK"
GEN=$SHARED/gen_staff_files.py
kx_inputs csv "/usr/bin/python3 '$GEN' csv" "$GEN" staff_utf8.csv staff_cp1251.csv
kx_inputs xlsx "/usr/bin/python3 '$GEN' xlsx" "$GEN" staff.xlsx
kx_inputs xlsx_sst "/usr/bin/python3 '$GEN' xlsx_sst" "$GEN" staff_sst.xlsx
# A 2 GB decompression bomb in a ~2 MB package: must be refused fast and small.
BOMB=$ROOT/bench/readers/make_bomb.py
kx_inputs bomb "/usr/bin/python3 '$BOMB' bomb.xlsx" "$BOMB" bomb.xlsx

have_soffice=0; command -v soffice >/dev/null && have_soffice=1
have_pandas=0; /usr/bin/python3 -c 'import pandas' 2>/dev/null && have_pandas=1

# Rows and cells, each reader against its peers, before any timing. The program's table
# holds the header line as its first row; kxload counts non-empty cells.
PANDAS_COUNT='import pandas, sys
df = pandas.read_csv(sys.argv[1], sep=";", dtype=str, encoding=sys.argv[2], keep_default_na=False)
print("rows", len(df) + 1, "cells", int((df != "").to_numpy().sum()) + sum(c != "" for c in df.columns),
      file=sys.stderr)'
for enc in utf8:utf-8 cp1251:cp1251; do
  tag=${enc%%:*}; pyenc=${enc#*:}; f=staff_$tag.csv
  kx_counts kx "$KXLOAD" "$f"
  kx_counts py /usr/bin/python3 "$SHARED/csv_py.py" "$f" "$pyenc"
  kx_same "$f rows" "${COUNT[kx.rows]}" "${COUNT[py.rows]}" "python csv"
  kx_same "$f characters" "${COUNT[kx.chars]}" "${COUNT[py.chars]}" "python csv"
  # csv.reader counts every field, empty ones too: the whole grid.
  kx_same "$f fields" "$(( ${COUNT[kx.rows]} * ${COUNT[kx.columns]} ))" "${COUNT[py.cells]}" "python csv"
  sqlite_rows=$(sqlite3 :memory: -cmd ".mode csv" -cmd ".separator ;" ".import $f t" "SELECT count(*) FROM t")
  kx_same "$f rows" "${COUNT[kx.rows]}" "$(( sqlite_rows + 1 ))" "sqlite3" # its header names the columns
  if [ $have_pandas = 1 ]; then
    kx_counts pandas /usr/bin/python3 -c "$PANDAS_COUNT" "$f" "$pyenc"
    kx_same "$f rows" "${COUNT[kx.rows]}" "${COUNT[pandas.rows]}" "pandas"
    kx_same "$f cells" "${COUNT[kx.cells]}" "${COUNT[pandas.cells]}" "pandas"
  fi
  echo "$f: ${COUNT[kx.rows]} rows, ${COUNT[kx.cells]} cells, as the peers read it"
done
for f in staff.xlsx staff_sst.xlsx; do
  kx_counts kx "$KXLOAD" "$f"
  kx_counts openpyxl /usr/bin/python3 "$SHARED/openpyxl_ro.py" "$f"
  kx_same "$f rows" "${COUNT[kx.rows]}" "${COUNT[openpyxl.rows]}" "openpyxl"
  kx_same "$f cells" "${COUNT[kx.cells]}" "${COUNT[openpyxl.cells]}" "openpyxl"
  echo "$f: ${COUNT[kx.rows]} rows, ${COUNT[kx.cells]} cells, as openpyxl reads it"
done
bomb_status=0
"$KXLOAD" bomb.xlsx >/dev/null 2>&1 || bomb_status=$?
[ $bomb_status = 1 ] || { echo "bomb.xlsx: not refused with the reader's error (status $bomb_status)" >&2; exit 1; }
echo

# measure NAME CMD...: median wall seconds and median peak RSS (MB) over RUNS runs; every
# run must succeed (with REFUSED=1: must end with the reader's error, status 1).
declare -A WALL RSS
measure() {
  local name=$1; shift
  local want=${REFUSED:+1}; want=${want:-0}
  local walls=() rsss=() status
  for i in $(seq 0 "$RUNS"); do # run 0 warms up
    status=0
    /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>&1 || status=$?
    [ "$status" = "$want" ] || { echo "$name: exit status $status in run $i" >&2; exit 1; }
    [ "$i" = 0 ] && continue
    read -r w m < <(tail -n 1 time.out) # a failing command adds a status line first
    walls+=("$w"); rsss+=("$m")
  done
  WALL[$name]=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")
  RSS[$name]=$(printf '%s\n' "${rsss[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")
  printf '%-24s %8.2f s %8.0f MB\n' "$name" "${WALL[$name]}" "$(echo "${RSS[$name]} / 1024" | bc -l)"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

for enc in utf8:utf-8 cp1251:cp1251; do
  tag=${enc%%:*}; pyenc=${enc#*:}; f=staff_$tag.csv
  measure "kx csv $tag" "$KXLOAD" "$f"
  measure "python csv $tag" /usr/bin/python3 "$SHARED/csv_py.py" "$f" "$pyenc"
  measure "sqlite3 import $tag" sqlite3 :memory: -cmd ".mode csv" -cmd ".separator ;" ".import $f t"
  [ $have_pandas = 1 ] && measure "pandas $tag" /usr/bin/python3 -c \
    "import pandas,sys; pandas.read_csv(sys.argv[1], sep=';', dtype=str, encoding=sys.argv[2])" "$f" "$pyenc"
done
for f in staff.xlsx staff_sst.xlsx; do
  measure "kx $f" "$KXLOAD" "$f"
  measure "openpyxl $f" /usr/bin/python3 "$SHARED/openpyxl_ro.py" "$f"
  [ $have_soffice = 1 ] && measure "soffice $f" soffice --headless --convert-to csv --outdir "$WORK/out" "$f"
done
REFUSED=1 measure "kx bomb.xlsx" "$KXLOAD" bomb.xlsx

echo
echo "ratios (peer time / kx time; memory kx / peer):"
for tag in utf8 cp1251; do
  echo "csv $tag: vs python csv $(ratio "${WALL[python csv $tag]}" "${WALL[kx csv $tag]}")x (target >= 5)," \
       "vs sqlite3 $(ratio "${WALL[sqlite3 import $tag]}" "${WALL[kx csv $tag]}")x (target >= 2)"
  [ $have_pandas = 1 ] && echo "csv $tag peak memory: kx/pandas $(ratio "${RSS[kx csv $tag]}" "${RSS[pandas $tag]}") (target <= 1)"
done
for f in staff.xlsx staff_sst.xlsx; do
  line="$f: vs openpyxl $(ratio "${WALL[openpyxl $f]}" "${WALL[kx $f]}")x (target >= 10)"
  [ $have_soffice = 1 ] && line="$line, vs soffice $(ratio "${WALL[soffice $f]}" "${WALL[kx $f]}")x (target >= 4)"
  echo "$line, peak $(( ${RSS[kx $f]} / 1024 )) MB (target < 300)"
done
echo "bomb.xlsx ($(( $(stat -c %s bomb.xlsx) / 1024 )) KB): ${WALL[kx bomb.xlsx]} s, $(( ${RSS[kx bomb.xlsx]} / 1024 )) MB (targets < 1 s, < 300 MB)"

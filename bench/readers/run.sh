#!/usr/bin/env bash
# Reader benchmark against the peers, all measured in this one run.
#   bench/readers/run.sh [WORKDIR]    (default WORKDIR: /tmp/kx-reader-bench)
# Builds the release preset, makes the inputs with the shared generator, then times each
# reader and each peer as a whole process (median wall seconds and peak RSS of RUNS runs,
# from /usr/bin/time) and prints the ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
SHARED=${KX_SHARED_BENCH:-$ROOT/../shared/bench}
[ -d "$SHARED" ] || SHARED=/work/shared/bench
WORK=${1:-/tmp/kx-reader-bench}
RUNS=${RUNS:-5}
mkdir -p "$WORK"

cmake --preset release >/dev/null
cmake --build --preset release --target kxload kxread >/dev/null
KXLOAD=$ROOT/build/release/bin/kxload

cd "$WORK"
[ -f staff_utf8.csv ] || /usr/bin/python3 "$SHARED/gen_staff_files.py" csv
[ -f staff.xlsx ] || /usr/bin/python3 "$SHARED/gen_staff_files.py" xlsx
[ -f staff_sst.xlsx ] || /usr/bin/python3 "$SHARED/gen_staff_files.py" xlsx_sst
# A 2 GB decompression bomb in a ~2 MB package: must be refused fast and small.
[ -f bomb.xlsx ] || /usr/bin/python3 "$ROOT/bench/readers/make_bomb.py" bomb.xlsx

# measure NAME CMD...: median wall seconds and median peak RSS (MB) over RUNS runs.
declare -A WALL RSS
measure() {
  local name=$1; shift
  "$@" >/dev/null 2>&1 || true # warm-up
  local walls=() rsss=()
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>&1 || true
    read -r w m < <(tail -n 1 time.out) # a failing command adds a status line first
    walls+=("$w"); rsss+=("$m")
  done
  WALL[$name]=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")
  RSS[$name]=$(printf '%s\n' "${rsss[@]}" | sort -g | sed -n "$(( (RUNS + 1) / 2 ))p")
  printf '%-24s %8.2f s %8.0f MB\n' "$name" "${WALL[$name]}" "$(echo "${RSS[$name]} / 1024" | bc -l)"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

have_soffice=0; command -v soffice >/dev/null && have_soffice=1
have_pandas=0; /usr/bin/python3 -c 'import pandas' 2>/dev/null && have_pandas=1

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
measure "kx bomb.xlsx" "$KXLOAD" bomb.xlsx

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

#!/usr/bin/env bash
# Whole-process comparison on staff.xls (65,000 x 20, from gen_staff_files.py): this reader
# against xlrd (plain and rendering formats) and LibreOffice's CSV conversion, all measured
# in this run. Checks first that the reader and xlrd read the same rows and cells (a failed
# read or a disagreement stops the run), then prints median wall seconds and peak RSS of
# each, and the ratios.
# Usage: bench/xls/run.sh [RUNS] [WORKDIR]   (builds the release preset first;
# default WORKDIR /tmp/kx-xls-bench, where the input is kept while its checksum matches)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/common.sh"
runs=${1:-3}
work=${2:-/tmp/kx-xls-bench}
shared=$(kx_shared_bench "$root")
cmake --preset release >/dev/null
cmake --build --preset release --target xls_read -j6 >/dev/null
mkdir -p "$work"
cd "$work"
kx_inputs xls "/usr/bin/python3 '$shared/gen_staff_files.py' xls" "$shared/gen_staff_files.py" staff.xls
file=$work/staff.xls
profile=$work/lo-profile
kx=$root/build/release/bin/xls_read

# The reader's table holds every row of the sheet; both count non-empty cells.
kx_counts kx "$kx" "$file"
for peer in xlrd xlrd_fmt; do
  args=(); [ $peer = xlrd_fmt ] && args=(fmt)
  kx_counts "$peer" /usr/bin/python3 "$shared/xlrd_read.py" "$file" "${args[@]}"
  kx_same "rows" "${COUNT[kx.rows]}" "${COUNT[$peer.rows]}" "$peer"
  kx_same "cells" "${COUNT[kx.cells]}" "${COUNT[$peer.cells]}" "$peer"
done
echo "staff.xls: ${COUNT[kx.rows]} rows, ${COUNT[kx.cells]} cells, as xlrd reads it"

# measure NAME COMMAND...: median wall time and the peak RSS over $runs runs; a failing
# run stops the script.
declare -A wall rss
measure() {
    local name=$1; shift
    "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; } # warm-up
    local times=() peak=0
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1 || { echo "$name failed in run $i" >&2; exit 1; }
        read -r t m <"$work/t"
        times+=("$t")
        ((m > peak)) && peak=$m
    done
    wall[$name]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    rss[$name]=$((peak / 1024))
    printf '%-10s %8.2f s %6d MB\n' "$name" "${wall[$name]}" "${rss[$name]}"
}

measure kx "$kx" "$file"
measure xlrd_fmt /usr/bin/python3 "$shared/xlrd_read.py" "$file" fmt
measure xlrd /usr/bin/python3 "$shared/xlrd_read.py" "$file"
if command -v soffice >/dev/null; then
    measure soffice soffice --headless -env:UserInstallation=file://$profile --convert-to csv --outdir "$work" "$file"
fi
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1fx", (b > 0 ? a / b : 0)}'; }
echo "xlrd fmt / kx: $(ratio "${wall[xlrd_fmt]}" "${wall[kx]}") (target >= 5x)"
echo "xlrd / kx:     $(ratio "${wall[xlrd]}" "${wall[kx]}")"
[ -n "${wall[soffice]:-}" ] && echo "soffice / kx:  $(ratio "${wall[soffice]}" "${wall[kx]}") (target >= 6x)"
echo "kx peak RSS: ${rss[kx]} MB (target < 150 MB)"

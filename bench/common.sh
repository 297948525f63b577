# Shared parts of the whole-process benchmark scripts; sourced, with `set -euo pipefail`.

# kx_shared_bench ROOT: the folder of the shared inputs and peers: $KX_SHARED_BENCH, else
# ../shared/bench beside the repository.
kx_shared_bench() {
  local d
  for d in "${KX_SHARED_BENCH:-}" "$1/../shared/bench"; do
    if [ -n "$d" ] && [ -f "$d/gen_staff_files.py" ]; then
      (cd "$d" && pwd)
      return
    fi
  done
  echo "no shared bench folder with gen_staff_files.py (set KX_SHARED_BENCH)" >&2
  return 1
}

# kx_inputs STAMP 'COMMAND' GENERATOR FILE...: the FILEs in the current folder, made by
# COMMAND unless STAMP.sha256 (the checksums of GENERATOR and of the FILEs, written when
# they were made) still matches; a changed generator or a damaged file makes them again.
kx_inputs() {
  local stamp=$1.sha256 command=$2 generator=$3 f
  shift 3
  if [ -f "$stamp" ] && sha256sum --quiet --status -c "$stamp" 2>/dev/null; then
    return
  fi
  echo "making $*" >&2
  rm -f "$stamp" "$@"
  bash -c "$command" >/dev/null
  for f in "$@"; do
    [ -s "$f" ] || { echo "input $f was not made by: $command" >&2; exit 1; }
  done
  sha256sum "$generator" "$@" >"$stamp"
}

# kx_counts NAME COMMAND...: runs COMMAND once (untimed) and keeps the figures of its
# "rows N cells N ..." line on standard error in COUNT[NAME.rows], COUNT[NAME.cells], ...
# A failed read stops the script: its figures are not worth timing.
declare -A COUNT
kx_counts() {
  local name=$1 out key value
  shift
  out=$(mktemp)
  if ! "$@" 2>"$out" >/dev/null; then
    echo "$name: the read failed: $(tail -n 3 "$out")" >&2
    rm -f "$out"
    exit 1
  fi
  local line
  line=$(grep -E '^rows [0-9]+' "$out" | tail -n 1 || true)
  rm -f "$out"
  [ -n "$line" ] || { echo "$name: no counts printed" >&2; exit 1; }
  set -- $line
  while [ $# -ge 2 ]; do
    COUNT[$name.$1]=$2
    shift 2
  done
}

# kx_same WHAT VALUE PEER_VALUE PEER: stops the script when the reader and a peer disagree.
kx_same() {
  if [ "$2" != "$3" ]; then
    echo "$1: $2 here, $3 by $4: the reader and the peer disagree" >&2
    exit 1
  fi
}

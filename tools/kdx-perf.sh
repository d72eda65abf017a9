#!/usr/bin/env bash
# Parse + check of the big workbook's testbench in a fresh process, against
# the floor of reading the same file whole in a fresh process:
#
#   tools/kdx-perf.sh [ROWS]     ROWS defaults to 100000
#
# Prints the best of PERF_REPEAT runs (default 3) of each: seconds, MB/s of
# text, peak resident memory, and the peak against the text's size (target:
# well under 3).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
ROWS="${1:-100000}"
REPEAT="${PERF_REPEAT:-3}"
DEVICE="$ROOT/examples/devices/demo8.json"
cmake --build "$BUILD" -j6 --target pulsebook_cli pulsebook_perf >&2
CLI="$BUILD/apps/cli/pulsebook"
TOOL="$BUILD/bench/pulsebook_perf"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/pulsebook-kdx-perf.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

"$TOOL" workbook "$ROWS" "$WORK/big.sbs"
"$CLI" generate "$WORK/big.sbs" --device "$DEVICE" -o "$WORK/big.kdx" 2>/dev/null
bytes=$(stat -c %s "$WORK/big.kdx")

best() {  # prints "SECONDS PEAK_KB" of the fastest of REPEAT runs
  local s kb rc best_s="" best_kb=""
  for ((i = 0; i < REPEAT; ++i)); do
    read -r s kb rc < <("$TOOL" run /dev/null "$TOOL" "$@")
    [ "$rc" = 0 ] || { echo "kdx-perf.sh: $* exited with $rc" >&2; exit 1; }
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; best_kb=$kb; fi
  done
  echo "$best_s $best_kb"
}

read -r read_s read_kb < <(best read "$WORK/big.kdx")
read -r kdx_s kdx_kb < <(best kdx "$WORK/big.kdx" "$DEVICE")
awk -v rows="$ROWS" -v b="$bytes" -v rs="$read_s" -v rk="$read_kb" -v ks="$kdx_s" -v kk="$kdx_kb" 'BEGIN {
  mb = 1048576
  printf "%d rows, testbench %.1f MB\n", rows, b / mb
  printf "%-14s %8s %8s %9s %8s\n", "", "s", "MB/s", "peak MB", "x text"
  printf "%-14s %8.3f %8.0f %9.1f %8.2f\n", "read (floor)", rs, b / mb / rs, rk / 1024, rk * 1024 / b
  printf "%-14s %8.3f %8.0f %9.1f %8.2f\n", "parse + check", ks, b / mb / ks, kk / 1024, kk * 1024 / b
}'

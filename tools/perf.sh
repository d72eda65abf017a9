#!/usr/bin/env bash
# End-to-end performance of `pulsebook generate` on a big Pin / Register
# Actions workbook (16 signal columns, shuffled times, repeat), against the
# floor of `cat workbook testbench > /dev/null` measured in the same run.
#
#   tools/perf.sh [ROWS]     ROWS defaults to 100000
#
# Prints, for ROWS rows and then for 10,000, 100,000 and 1,000,000 rows: the
# generate time and the cat time (best of PERF_REPEAT runs, default 3; both
# write to /dev/null), their ratio, the peak resident memory of generate
# against the bytes of workbook and testbench, and the time per row. The
# testbench's SHA-256 shows that two builds write the same bytes.
# PERF_SCALING=0 skips the scaling rows.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
ROWS="${1:-100000}"
REPEAT="${PERF_REPEAT:-3}"
DEVICE="$ROOT/examples/devices/demo8.json"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$BUILD" -j"$(nproc)" --target pulsebook_cli pulsebook_perf >&2
CLI="$BUILD/apps/cli/pulsebook"
TOOL="$BUILD/bench/pulsebook_perf"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/pulsebook-perf.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# best_of CMD...: the least time of REPEAT runs, with the peak memory of that
# run; sets BEST_S and BEST_KB. A run that fails stops the script.
best_of() {
  local out="$1"; shift
  BEST_S=""; BEST_KB=""
  local s kb rc i
  for ((i = 0; i < REPEAT; ++i)); do
    read -r s kb rc < <("$TOOL" run "$out" "$@" 2>>"$WORK/stderr")
    if [ "$rc" != 0 ]; then
      echo "perf.sh: $* exited with $rc" >&2
      cat "$WORK/stderr" >&2
      exit 1
    fi
    if [ -z "$BEST_S" ] || awk -v a="$s" -v b="$BEST_S" 'BEGIN { exit !(a < b) }'; then
      BEST_S="$s"; BEST_KB="$kb"
    fi
  done
}

# measure ROWS: one line of the table; also sets GEN_S for the scaling.
measure() {
  local rows="$1" book="$WORK/big.sbs" kdx="$WORK/big.kdx"
  "$TOOL" workbook "$rows" "$book"
  # One run writes the testbench for its size and checksum; the timed runs
  # write it to /dev/null, as the cat floor does.
  "$CLI" generate "$book" --device "$DEVICE" >"$kdx" 2>>"$WORK/stderr"
  best_of /dev/null "$CLI" generate "$book" --device "$DEVICE"
  local gen_s="$BEST_S" gen_kb="$BEST_KB"
  best_of /dev/null cat "$book" "$kdx"
  local cat_s="$BEST_S"
  local book_b kdx_b sum
  book_b=$(stat -c %s "$book")
  kdx_b=$(stat -c %s "$kdx")
  sum=$(sha256sum "$kdx" | cut -c1-16)
  awk -v rows="$rows" -v g="$gen_s" -v c="$cat_s" -v kb="$gen_kb" -v wb="$book_b" -v tb="$kdx_b" -v sum="$sum" 'BEGIN {
    mb = 1048576
    printf "%9d  %7.1f  %8.1f  %8.3f  %7.3f  %7.1f  %8.1f  %6.2f  %8.2f  %s\n",
           rows, wb / mb, tb / mb, g, c, g / c, kb / 1024, kb * 1024 / (wb + tb), g * 1e6 / rows, sum
  }'
  GEN_S="$gen_s"
  CAT_S="$cat_s"
  # The engine: compile the testbench and run it to its last row's cycle.
  best_of /dev/null "$TOOL" simrun "$kdx" "$DEVICE" $(( (rows / 2 - 1) * 10 ))
  SIM_S="$BEST_S"
  SIM_KB="$BEST_KB"
  SIM_LINE=$(awk -v rows="$rows" -v s="$BEST_S" -v g="$gen_s" -v kb="$BEST_KB" -v tb="$kdx_b" 'BEGIN {
    printf "%9d  run %.3f s = %.2f x generate; peak %.1f MB = %.2f x testbench bytes", rows, s, s / g, kb / 1024, kb * 1024 / tb
  }')
  SIM_LINES+=("$SIM_LINE")
}
SIM_LINES=()

header() {
  printf "%9s  %7s  %8s  %8s  %7s  %7s  %8s  %6s  %8s  %s\n" \
         rows "wb MB" "tb MB" "gen s" "cat s" ratio "peak MB" "x bytes" "us/row" "testbench sha256"
}

echo "pulsebook generate on a Pin / Register Actions workbook, 16 signals (best of $REPEAT)"
echo "ratio = generate / cat of workbook and testbench (target <= 20);" \
     "x bytes = peak memory / (workbook + testbench) (target <= 3)"
header
measure "$ROWS"
# The work is shared over the processors (PULSEBOOK_THREADS sets how many, at most 16).
echo "threads: ${PULSEBOOK_THREADS:-$(nproc) (all processors, at most 16)}"
echo "the engine (pulsebook_perf simrun: parse, check and run the testbench to its last row; peak target 3 x):"
printf '%s\n' "${SIM_LINES[@]}"

if [ "${PERF_SCALING:-1}" != 0 ]; then
  echo
  echo "scaling"
  header
  declare -A per_row
  for rows in 10000 100000 1000000; do
    measure "$rows"
    per_row[$rows]="$GEN_S"
  done
  awk -v a="${per_row[10000]}" -v b="${per_row[100000]}" -v c="${per_row[1000000]}" 'BEGIN {
    printf "time x10 rows: 10k -> 100k %.1f x, 100k -> 1M %.1f x (linear: 10 x)\n", b / a, c / b
  }'
fi

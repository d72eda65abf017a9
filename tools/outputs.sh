#!/usr/bin/env bash
# Writes what the command line makes of every example, fixture and fuzz-corpus
# workbook (testbench, -o file, resave, check, fire, vcd; standard output,
# standard error and exit status of each) into one folder, so that two builds
# can be compared with `diff -r`:
#
#   tools/outputs.sh OUT [BUILD]
#
# Times and seeds are pinned (SOURCE_DATE_EPOCH); paths are written relative
# to the clone, so two clones compare equal.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
BUILD="${2:-${PULSEBOOK_BUILD_DIR:-$ROOT/build}}"
CLI="$(cd "$BUILD" && pwd)/apps/cli/pulsebook"
export SOURCE_DATE_EPOCH=1700000000
cd "$ROOT"

run() {  # NAME COMMAND...: stdout, stderr and status of one command
  local name="$1"; shift
  "$@" >"$OUT/$name.out" 2>"$OUT/$name.err"
  echo $? >"$OUT/$name.rc"
}

for wb in examples/workbooks/*.sbs examples/scripts/*.sbs tests/apps/fixtures/*.sbs fuzz/corpus/workbook/*.sbs; do
  for dev in demo8 demo16; do
    n="$(echo "$wb" | tr '/' '_')-$dev"
    d=(--device "examples/devices/$dev.json" --project "$(dirname "$wb")")
    run "$n.generate" "$CLI" generate "$wb" "${d[@]}"
    run "$n.generate-o" "$CLI" generate "$wb" "${d[@]}" -o "$OUT/$n.kdx"
    run "$n.resave" "$CLI" resave "$wb" "$OUT/$n.sbs" "${d[@]}"
    run "$n.check" "$CLI" check "$wb" "${d[@]}"
    run "$n.fire" "$CLI" fire "$wb" --row 1 --row 2 --row 3 --times 2 "${d[@]}"
    run "$n.vcd" "$CLI" vcd "$wb" "${d[@]}" -o "$OUT/$n.vcd"
  done
done
# The paths of the outputs themselves are not the builds' business.
sed -i -e "s|$OUT|OUT|g" -e "s|$ROOT|ROOT|g" "$OUT"/*.out "$OUT"/*.err "$OUT"/*.kdx "$OUT"/*.vcd 2>/dev/null || true

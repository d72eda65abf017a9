#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over every source file of our own in the build's
# compilation database ($PULSEBOOK_BUILD_DIR/compile_commands.json, build/ by
# default; tools/setup.sh makes it), one clang-tidy per processor. Any finding
# fails the run; each is printed with its file, line and check.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/ensure-packages.sh" clang-tidy

BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/compile_commands.json" ]; then
  echo "tools/tidy.sh: no $BUILD/compile_commands.json: build first (tools/setup.sh)" >&2
  exit 1
fi
# The database holds the command lines of GCC: clang does not know all of
# its warning options. Generated sources (Qt's moc) are not ours. The fuzz
# targets are only in the fuzz build's database, checked when it is there.
log="$BUILD/tidy.log"
tidy() {
  run-clang-tidy -p "$1" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option "$2"
}
if { tidy "$BUILD" "^$ROOT/(apps|bench|component|core|files|host|kdx|platform|resources|sheet|sheets|sim|tests)/" &&
     { [ ! -f "$BUILD-fuzz/compile_commands.json" ] || tidy "$BUILD-fuzz" "^$ROOT/fuzz/"; }; } >"$log" 2>&1; then
  echo "clang-tidy: no findings" >&2
else
  # A header's finding comes once for each file that includes it.
  sed -E 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (error|warning):' | sort -u >&2 || true
  echo "clang-tidy found the above (the whole output: $log)" >&2
  exit 1
fi

#!/usr/bin/env bash
# Replays the regression inputs of every fuzz target, so that what a fuzzing
# run once found stays fixed: target fuzz_NAME runs each input of
# fuzz/corpus/NAME once (-runs=0: no fuzzing, the inputs only). A target
# without inputs, or an input that breaks one, fails the replay.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/fuzz-build.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-fuzz"

status=0
ran=0
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name="$(basename "$bin")"
  corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
  inputs="$(find "$corpus" -type f 2>/dev/null | wc -l)"
  if [ "$inputs" -eq 0 ]; then
    echo "$name: no regression inputs in fuzz/corpus/${name#fuzz_}" >&2
    status=1
    continue
  fi
  log="$BUILD/replay-$name.log"
  if "$bin" -runs=0 -timeout=120 -rss_limit_mb=4096 "$corpus" >"$log" 2>&1 </dev/null; then
    echo "$name: $inputs inputs replayed" >&2
  else
    echo "$name: an input broke the target (the log follows: $log)" >&2
    tail -n 80 "$log" >&2
    status=1
  fi
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "no fuzz target was built in $BUILD/fuzz" >&2; exit 1; }
exit "$status"

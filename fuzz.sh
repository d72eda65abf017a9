#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, all cores; tools/fuzz-build.sh) and
# runs every target at once, each for SECONDS (default 60), then prints the
# executions and findings of each.
#
#   ./fuzz.sh [SECONDS]
#
# Target fuzz_NAME starts from the inputs it collected before
# ($PULSEBOOK_BUILD_DIR-fuzz/corpus/NAME, build-fuzz/ by default) and the
# regression inputs in fuzz/corpus/NAME, with fuzz/NAME.dict when there is one.
# A run goes on after a finding; each finding (crash-*, leak-*, timeout-*,
# oom-*) is left in build-fuzz/findings/fuzz_NAME/, the run's log in
# build-fuzz/logs/. A finding, once fixed, belongs in fuzz/corpus/NAME as a
# small regression input that ./test.sh replays. Exit status 1 when a run
# found something.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
SECONDS_EACH="${1:-60}"
if ! [[ "$SECONDS_EACH" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: ./fuzz.sh [SECONDS]" >&2
  exit 2
fi
"$ROOT/tools/fuzz-build.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-fuzz"

# The targets' scratch files and libFuzzer's own go to one folder, removed at the end.
SCRATCH="$(mktemp -d /dev/shm/pulsebook-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$SCRATCH"' EXIT

count_findings() {
  find "$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l
}

names=()
before=()
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name="$(basename "$bin")"
  short="${name#fuzz_}"
  work="$BUILD/corpus/$short"
  findings="$BUILD/findings/$name"
  mkdir -p "$work" "$findings" "$BUILD/logs"
  args=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$SECONDS_EACH"
        -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$findings/")
  # Extra options for every target, e.g. FUZZ_ARGS="-max_len=65536".
  read -r -a extra <<<"${FUZZ_ARGS:-}"
  args+=("${extra[@]}" "$work")
  [ -d "$ROOT/fuzz/corpus/$short" ] && args+=("$ROOT/fuzz/corpus/$short")
  [ -f "$ROOT/fuzz/$short.dict" ] && args+=(-dict="$ROOT/fuzz/$short.dict")
  names+=("$name")
  before+=("$(count_findings "$findings")")
  echo "$name: fuzzing for ${SECONDS_EACH}s" >&2
  TMPDIR="$SCRATCH" "$bin" "${args[@]}" >"$BUILD/logs/$name.log" 2>&1 </dev/null &
  pids+=("$!")
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz target was built in $BUILD/fuzz" >&2; exit 1; }
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()

found=0
printf '\n%-20s %14s %9s\n' target executions findings
for i in "${!names[@]}"; do
  name="${names[$i]}"
  # The fork mode's progress lines: "#<executions>: cov: ..."; the last is the total.
  runs="$(grep -aoE '^#[0-9]+:' "$BUILD/logs/$name.log" | tail -n 1 | tr -d '#:')"
  new=$(( $(count_findings "$BUILD/findings/$name") - ${before[$i]} ))
  [ "$new" -gt 0 ] && found=1
  printf '%-20s %14s %9s\n' "$name" "${runs:-0}" "$new"
done
if [ "$found" -ne 0 ]; then
  echo -e "\nFindings are in $BUILD/findings/<target>/; run a target on one to see it again." >&2
  exit 1
fi

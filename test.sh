#!/usr/bin/env bash
# Sets up on a fresh machine, builds with warnings as errors and runs every
# test; builds and runs them again as a Release build; builds and runs the
# suite again with the address and undefined-behaviour sanitizers, and the
# tests of the worker pool's users with the thread sanitizer; replays every
# fuzz target's regression inputs; checks the sources with clang-tidy, and
# their style with clang-format. Any failure of these fails the whole.
#   PULSEBOOK_FORMAT_CHECK  OFF leaves out the clang-format check (default: ON)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600
"$ROOT/tools/release.sh"
"$ROOT/tools/sanitize.sh"
"$ROOT/tools/tsan.sh"
"$ROOT/tools/fuzz-replay.sh"
# After the fuzz build, whose database holds the fuzz targets.
"$ROOT/tools/tidy.sh"
# Last, so that a file out of style hides no other failure.
if [ "${PULSEBOOK_FORMAT_CHECK:-ON}" != OFF ]; then
  "$ROOT/tools/format.sh" --check
fi

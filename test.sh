#!/usr/bin/env bash
# Sets up on a fresh machine, builds with warnings as errors and runs every
# test; then builds and runs the suite again with the address and
# undefined-behaviour sanitizers, and replays every fuzz target's regression
# inputs. Any failure of the three fails the whole.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600
"$ROOT/tools/sanitize.sh"
"$ROOT/tools/fuzz-replay.sh"

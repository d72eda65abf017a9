#!/usr/bin/env bash
# Sets up on a fresh machine, builds with warnings as errors, and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600

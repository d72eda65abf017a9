#!/usr/bin/env bash
# Everything again as users usually build it, Release (-O3) with warnings as
# errors, in a build folder of its own ($PULSEBOOK_BUILD_DIR-release,
# build-release by default), and every test run on that build: the optimiser
# of a release build warns of what the others do not see.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-release"
PULSEBOOK_BUILD_DIR="$BUILD" PULSEBOOK_BUILD_TYPE=Release PULSEBOOK_WERROR=ON "$ROOT/tools/setup.sh"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600

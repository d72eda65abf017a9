#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the build
# needs when they are missing, then configures and builds.
set -euo pipefail

PACKAGES=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev)
"$(dirname "${BASH_SOURCE[0]}")/ensure-packages.sh" "${PACKAGES[@]}"

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${PULSEBOOK_BUILD_TYPE:-RelWithDebInfo}" \
      -DPULSEBOOK_WERROR="${PULSEBOOK_WERROR:-ON}" >&2
cmake --build "$BUILD" -j"$(nproc)" >&2

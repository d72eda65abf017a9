#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages the build
# needs when they are missing, then configures and builds the targets named
# (tools/setup.sh pulsebook_cli), or everything when none is named.
#   PULSEBOOK_BUILD_DIR   the build folder (default: build/ in the clone)
#   PULSEBOOK_BUILD_TYPE  CMake's build type (default: RelWithDebInfo)
#   PULSEBOOK_WERROR      warnings as errors, ON or OFF (default: ON)
set -euo pipefail

# Qt 6 and a virtual display: the desktop app, its tests (offscreen, no display
# needed) and scripts/screenshots.sh. The build works without them too.
# GTKWave's vcd2fst: the tests have it read the dumps a run writes.
# shared-mime-info and desktop-file-utils: the package test reads the .deb's
# MIME type and launcher entry as a desktop would.
PACKAGES=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
          help2man python3-jsonschema qt6-base-dev xvfb xauth gtkwave sigrok-cli
          libsimavr-dev gcc-avr avr-libc shared-mime-info desktop-file-utils)
"$(dirname "${BASH_SOURCE[0]}")/ensure-packages.sh" "${PACKAGES[@]}"

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${PULSEBOOK_BUILD_TYPE:-RelWithDebInfo}" \
      -DPULSEBOOK_WERROR="${PULSEBOOK_WERROR:-ON}" >&2
TARGETS=()
for t in "$@"; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD" -j"$(nproc)" "${TARGETS[@]}" >&2

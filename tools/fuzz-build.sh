#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, on all cores (or
# CMAKE_BUILD_PARALLEL_LEVEL jobs when set, as on a shared machine), in
# $PULSEBOOK_BUILD_DIR-fuzz (build-fuzz by default). ./fuzz.sh and
# tools/fuzz-replay.sh start here.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/ensure-clang.sh"

BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-fuzz"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPULSEBOOK_WERROR=ON -DPULSEBOOK_FUZZ=ON -DPULSEBOOK_TESTS=OFF -DPULSEBOOK_BENCHMARKS=OFF >&2
cmake --build "$BUILD" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2

#!/usr/bin/env bash
# The suite a second time, built by clang with the address and
# undefined-behaviour sanitizers in a build folder of its own
# ($PULSEBOOK_BUILD_DIR-asan, build-asan by default). Every report of either
# fails the test that raised it: undefined behaviour does not recover, and a
# leak fails the process at its exit.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/ensure-clang.sh"

BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-asan"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPULSEBOOK_WERROR=ON -DPULSEBOOK_SANITIZE=ON -DPULSEBOOK_BENCHMARKS=OFF >&2
cmake --build "$BUILD" -j"$(nproc)" >&2

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
# The suppressed leaks stay unsaid: tests compare standard error whole.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600

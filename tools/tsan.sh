#!/usr/bin/env bash
# The tests whose work runs on the worker pool (CTest label parallel), built by
# clang with the thread sanitizer in a build folder of its own
# ($PULSEBOOK_BUILD_DIR-tsan, build-tsan by default). A data race, or a lock
# taken in an order that could deadlock, fails the test that raised it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/ensure-clang.sh"

BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}-tsan"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPULSEBOOK_WERROR=ON -DPULSEBOOK_TSAN=ON -DPULSEBOOK_BENCHMARKS=OFF >&2
cmake --build "$BUILD" -j"$(nproc)" --target pulsebook_parallel_tests >&2

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600 -L parallel --no-tests=error

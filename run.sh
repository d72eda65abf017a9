#!/usr/bin/env bash
# Sets up on a fresh machine, builds, and runs the main job: the testbench of
# the demo workbook on the demo device, printed to standard output.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh" pulsebook_cli  # the command line alone: no tests, benchmarks or manual page
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
# The workbook's folder is the open project, so its packet file is found there.
exec "$BUILD/apps/cli/pulsebook" generate "$ROOT/examples/workbooks/demo.sbs" \
     --device "$ROOT/examples/devices/demo8.json" --project "$ROOT/examples/workbooks"

#!/usr/bin/env bash
# Sets up on a fresh machine, builds, and runs the main job on the demo device.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
exec "$BUILD/apps/cli/pulsebook" testbench --device "$ROOT/examples/devices/demo8.json"

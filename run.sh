#!/usr/bin/env bash
# Sets up on a fresh machine, builds, and runs the demo: the desktop app on the
# demo workbook when there is a display, otherwise the command line's
# testbench of the demo workbook on the demo device, printed to standard output.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/tools/setup.sh" pulsebook_cli  # the command line alone: no tests, benchmarks or manual page
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
DESKTOP="$BUILD/apps/desktop/pulsebook-desktop"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # With a display, the desktop app too (where Qt 6 was found).
  cmake --build "$BUILD" -j"$(nproc)" --target pulsebook_desktop >&2 2>/dev/null || true
  if [ -x "$DESKTOP" ]; then
    exec "$DESKTOP"
  fi
  echo "run.sh: the desktop app is not built (Qt 6 was not found); printing the demo's testbench instead" >&2
else
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
       "printing the demo's testbench instead of opening the desktop app" >&2
fi
# The workbook's folder is the open project, so its packet file is found there.
exec "$BUILD/apps/cli/pulsebook" generate "$ROOT/examples/workbooks/demo.sbs" \
     --device "$ROOT/examples/devices/demo8.json" --project "$ROOT/examples/workbooks"

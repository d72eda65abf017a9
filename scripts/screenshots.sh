#!/usr/bin/env bash
# Builds, then starts the desktop app under a virtual X display on the demo
# workbook and writes a PNG of each tab and dialog (and the help pages) to
# build/screenshots/. The app takes the pictures itself (--screenshots), so
# they show exactly its windows, and quits without saving.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/tools/setup.sh"
BUILD="${PULSEBOOK_BUILD_DIR:-$ROOT/build}"
DESKTOP="$BUILD/apps/desktop/pulsebook-desktop"
OUT="$BUILD/screenshots"
if [ ! -x "$DESKTOP" ]; then
  echo "screenshots.sh: $DESKTOP is not built (Qt 6 was not found)" >&2
  exit 1
fi
if ! command -v xvfb-run > /dev/null; then
  echo "screenshots.sh: xvfb-run is missing (apt-get install xvfb xauth)" >&2
  exit 1
fi
rm -rf "$OUT"
mkdir -p "$OUT"
# A runtime folder of its own keeps Qt quiet on machines without a session.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
xvfb-run -a -s "-screen 0 1400x1000x24" "$DESKTOP" --screenshots "$OUT"
ls -1 "$OUT"

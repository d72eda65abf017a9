#!/usr/bin/env bash
# Installs clang and the runtimes of its sanitizers and of libFuzzer when they
# are missing: the sanitizer build and the fuzz targets need both.
set -euo pipefail
TOOLS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

"$TOOLS/ensure-packages.sh" clang
# The runtimes come in a package named after clang's major version.
major="$(clang++ -dumpversion | cut -d. -f1)"
"$TOOLS/ensure-packages.sh" "libclang-rt-$major-dev"

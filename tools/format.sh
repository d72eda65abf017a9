#!/usr/bin/env bash
# clang-format (.clang-format) over our own C++ sources, those git tracks.
#   tools/format.sh           formats every file in place
#   tools/format.sh --check   lists the files that differ from the style, with
#                             the count of lines that would change, and fails
#                             when there is any
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/ensure-packages.sh" clang-format
cd "$ROOT"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
  "")
    printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i
    ;;
  --check)
    differing=0
    lines=0
    for f in "${files[@]}"; do
      changed="$(clang-format "$f" | diff "$f" - | grep -c '^[<>]' || true)"
      if [ "$changed" -gt 0 ]; then
        echo "$f: $changed lines differ" >&2
        differing=$((differing + 1))
        lines=$((lines + changed))
      fi
    done
    if [ "$differing" -gt 0 ]; then
      echo "clang-format: $differing of ${#files[@]} files differ from .clang-format ($lines lines); tools/format.sh formats them" >&2
      exit 1
    fi
    echo "clang-format: all ${#files[@]} files keep the style" >&2
    ;;
  *)
    echo "usage: tools/format.sh [--check]" >&2
    exit 2
    ;;
esac

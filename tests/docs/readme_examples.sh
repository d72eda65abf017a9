#!/usr/bin/env bash
# Runs every command example of README.md as written, from a stand-in for the
# clone: examples/ is the source tree's own, build/apps/cli/pulsebook the
# binary that was built. Each example must succeed, and none may change
# anything in examples/ or leave a file beside build/.
# The firmware examples run the ELF files the build made (FIRMWARE_DIR, as
# build/examples/firmware); without them those examples are left out.
#   readme_examples.sh SOURCE_DIR PULSEBOOK [FIRMWARE_DIR]
set -euo pipefail
SRC=$1
CLI=$(readlink -f "$2")
FIRMWARE=${3:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ln -s "$SRC/examples" "$WORK/examples"
mkdir -p "$WORK/build/apps/cli"
ln -s "$CLI" "$WORK/build/apps/cli/pulsebook"
if [ -n "$FIRMWARE" ]; then
    mkdir -p "$WORK/build/examples"
    ln -s "$(readlink -f "$FIRMWARE")" "$WORK/build/examples/firmware"
fi

state() { (cd "$SRC" && find examples -print0 | sort -z | xargs -0 ls -ld --time-style=+%s.%N | md5sum); }
before=$(state)

# The example lines: inside the README's code blocks, the ones that run the
# binary or prepare build/ for it.
mapfile -t commands < <(awk '/^```/ { inside = !inside; next }
    inside && /^(build\/apps\/cli\/pulsebook |mkdir -p build|cp examples\/)/' "$SRC/README.md")
[ ${#commands[@]} -ge 15 ] || { echo "only ${#commands[@]} examples found in README.md"; exit 1; }
if [ -z "$FIRMWARE" ]; then
    kept=()
    for command in "${commands[@]}"; do [[ $command == *--firmware* ]] || kept+=("$command"); done
    commands=("${kept[@]}")
fi

failed=0
for command in "${commands[@]}"; do
    if ! (cd "$WORK" && bash -c "$command" >"$WORK/build/.out" 2>"$WORK/build/.err"); then
        echo "FAILED: $command"
        cat "$WORK/build/.err"
        failed=1
    fi
done
# Twice over: a second run finds the clone as the first left it.
for command in "${commands[@]}"; do
    (cd "$WORK" && bash -c "$command" >/dev/null 2>&1) || { echo "FAILED the second time: $command"; failed=1; }
done

left=$(cd "$WORK" && find . -mindepth 1 -maxdepth 1 ! -name build ! -name examples)
[ -z "$left" ] || { echo "left in the clone: $left"; failed=1; }
[ "$(state)" = "$before" ] || { echo "examples/ was changed"; failed=1; }
[ $failed -eq 0 ] && echo "${#commands[@]} README examples ran as written"
exit $failed

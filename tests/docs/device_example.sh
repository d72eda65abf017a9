#!/usr/bin/env bash
# The device written from scratch in docs/device-file.md, taken from the
# document as it stands: the file reads, and a column of its port register
# writes what the document says it writes, with and without the port's field.
#   device_example.sh SOURCE_DIR CLI
set -euo pipefail
doc="$1/docs/device-file.md"
cli="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The first json block after the section's title.
awk '/^### A device written from scratch/ { on = 1 } on && /^```json/ { grab = 1; next } grab && /^```/ { exit } grab' \
  "$doc" >"$work/tiny.json"
[ -s "$work/tiny.json" ] || { echo "$doc: no json block under \"A device written from scratch\""; exit 1; }
name="$(sed -n 's/.*"name": "\([A-Z0-9]*\)".*/\1/p' "$work/tiny.json" | head -1)"
printf '## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1.0.0.1\r\n## FORMAT:  v2.00.01\r\n## DEVICE:  %s\r\n\r\n## PINREGACTIONS\r\ncyc\r\nNo Repeat\r\nGPIO\r\n--\r\n10\r\n05\r\n--\r\n&\r\n' \
  "$name" >"$work/gp.sbs"

expect() {  # DEVICE LINE: check is clean and the testbench holds LINE
  "$cli" check "$work/gp.sbs" --device "$1" -q || { echo "check found something on $1"; exit 1; }
  "$cli" generate "$work/gp.sbs" --device "$1" -q | grep -qF -- "$2" || { echo "no \"$2\" on $1"; exit 1; }
}
register_line="$(grep -o 'GPIO <= 16#05#;' "$doc" | head -1)"
field_line="$(grep -o 'GPIO.GP <= B"00000101";' "$doc" | head -1)"
[ -n "$register_line" ] && [ -n "$field_line" ] || { echo "$doc: the example's lines are not there"; exit 1; }
expect "$work/tiny.json" "$register_line"
# The field the document names, added to the device.
sed 's/"symbols":/"fields": [ { "name": "GPIO.GP", "type": 101, "width": 8 } ],\n  "symbols":/' "$work/tiny.json" \
  >"$work/tiny_field.json"
expect "$work/tiny_field.json" "$field_line"
echo ok

#!/bin/sh
# Writes an icon file (.ico) holding the given PNG images as they are, as
# Windows Vista and later read them; the Windows build's resource takes it.
# Usage: png-to-ico.sh OUTPUT.ico IMAGE.png...
set -eu
output=$1
shift

# Prints its arguments' bytes: each a number, written as a byte.
bytes() {
  for byte in "$@"; do printf "\\$(printf %03o "$byte")"; done
}
le16() { bytes $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { bytes $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# A PNG's width or height, from its header: big-endian at byte 16 or 20.
png_number() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

{
  le16 0        # reserved
  le16 1        # an icon
  le16 $#       # images
  offset=$((6 + 16 * $#))
  for image in "$@"; do
    [ "$(od -An -c -j1 -N3 "$image" | tr -d ' ')" = PNG ] || { echo "$image is not a PNG" >&2; exit 1; }
    width=$(png_number "$image" 16)
    height=$(png_number "$image" 20)
    size=$(wc -c < "$image")
    bytes $((width & 255)) $((height & 255)) 0 0   # 256 is written as 0
    le16 1        # planes
    le16 32       # bits a pixel
    le32 "$size"
    le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} > "$output.part"
mv "$output.part" "$output"

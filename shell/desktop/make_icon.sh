#!/usr/bin/env bash
# Renders kelmo.svg into kelmo_icon.h: the 32 x 32 ARGB pixels the program window
# gives the window manager (_NET_WM_ICON). Run after changing kelmo.svg; needs
# rsvg-convert (Debian: librsvg2-bin), ImageMagick and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size=32
rsvg-convert -w $size -h $size "$here/kelmo.svg" | convert png:- -depth 8 rgba:- | python3 -c '
import sys
size = int(sys.argv[1])
data = sys.stdin.buffer.read()
assert len(data) == size * size * 4
px = ["0x%02x%02x%02x%02xu" % (data[i + 3], data[i], data[i + 1], data[i + 2]) for i in range(0, len(data), 4)]
print("// kelmo_icon.h - kelmo.svg at %d x %d pixels, 0xAARRGGBB row by row from the top" % (size, size))
print("// (the window icon). Made by make_icon.sh; do not edit.")
print("#pragma once\n\n#include <cstdint>\n")
print("constexpr int kKelmoIconSize = %d;" % size)
print("inline const uint32_t kKelmoIcon[kKelmoIconSize * kKelmoIconSize] = {")
for r in range(size):
    print("    " + ", ".join(px[r * size:(r + 1) * size]) + ",")
print("};")
' $size >"$here/kelmo_icon.h"

#!/usr/bin/env bash
# Renders the artwork's SVG sources to the PNGs the resource file holds.
set -euo pipefail
cd "$(dirname "$0")"
tool=$(mktemp -d)/render
g++ -std=c++20 -fPIC render.cpp -o "$tool" $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
out=../images
export QT_QPA_PLATFORM=offscreen
"$tool" logo.svg "$out/logo.png" 140 60
for icon in station heading link; do "$tool" "$icon.svg" "$out/$icon.png" 16 16; done
for size in 16 32 48 256; do "$tool" kavora-radio.svg "$out/kavora-radio-$size.png" "$size" "$size"; done

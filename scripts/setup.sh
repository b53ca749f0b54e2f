#!/usr/bin/env bash
# Installs the Debian packages Kelmo needs to build, test and benchmark.
# Run as root on a Debian machine; packages already present are left alone.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  libgtest-dev googletest libbenchmark-dev
  libx11-dev libgl-dev libgl1-mesa-dri libglx-mesa0 mesa-utils
  libegl-dev libegl1 libegl-mesa0
  xvfb xdotool x11-apps x11-utils imagemagick
  openbox wmctrl
  libpng-dev libtiff-tools
  lib3mf-dev libzip-dev libassimp-dev
  xfonts-base xfonts-75dpi xfonts-100dpi xfonts-utils
  clang libclang-rt-dev
  admesh
  nlohmann-json3-dev
  libpolyclipping-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

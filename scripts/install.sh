#!/usr/bin/env bash
# Installs, from Debian's packages, everything the game, its build and its tests need.
# Installs only what is missing, so a second run costs a few seconds.
set -euo pipefail
packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libx11-dev libxi-dev libxext-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils console-data faketime libfaketime imagemagick
  shellcheck clang-format python3
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev wine wine64
  # printing: libcups to build; a private CUPS daemon, its PDF printer and poppler for the tests
  libcups2-dev cups cups-filters poppler-utils
  # loadable fonts: FreeType to build, DejaVu fonts for the tests
  libfreetype-dev fonts-dejavu-core
  # operating-system services: XTest to build, xclip as the other clipboard program in tests
  libxtst-dev xclip
  # sound: ALSA to build (the default device reaches PipeWire or PulseAudio on desktops)
  libasound2-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

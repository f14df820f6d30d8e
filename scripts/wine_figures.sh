#!/usr/bin/env bash
# The host services' figures, the Linux build beside the Windows build under wine, in one
# run: socket PUT/GET of 64 KB blocks on loopback, serial bytes per second through a
# pseudo-terminal. Needs build/windows (scripts/windows/build.sh --tests) and wine.
#   bash scripts/wine_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ -e build/windows/tests/wine/service_program.exe ] ||
  { echo "build the Windows suites first: bash scripts/windows/build.sh --tests"; exit 1; }
cmake -S . -B build/normal -G Ninja -DRT_WINE_TESTS="$root/build/windows/tests" >/dev/null
cmake --build build/normal --target test_services >/dev/null
export WINEPREFIX=${WINEPREFIX:-$root/build/windows-wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX/dosdevices" ] || wineboot -i >/dev/null 2>&1
[ -L "$WINEPREFIX/com1-line" ] || bash scripts/windows/wine_ports.sh
build/normal/tests/wine/test_services --gtest_filter='*Socket*:*BytesPerSecond*' |
  sed -n 's/^figure //p' | sort

#!/usr/bin/env bash
# Runs one command on a private Xvfb display (scripts/lib/xvfb.sh) and stops the display
# afterwards, e.g. one window test:
#   scripts/with_xvfb.sh build/normal/tests/keyboard/test_keyboard_window --gtest_filter='*LockKeys*'
#   scripts/with_xvfb.sh ctest --test-dir build/normal -R Window
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: scripts/with_xvfb.sh command [arguments...]" >&2
  exit 2
fi
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/lib/xvfb.sh"
xvfb_start /dev/null
echo "DISPLAY=$DISPLAY" >&2
"$@"

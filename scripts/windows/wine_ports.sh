#!/usr/bin/env bash
# Maps the wine prefix's COM1 and COM3 to links of the prefix's own (com1-line, com3-line),
# which the services driver (tests/wine/services_test.cpp) points at a pseudo-terminal it
# opens itself (COM3 at nothing): wine's serial ports are set up when its server starts, so
# only a stable link can be moved to a new terminal for each test. Never a real serial
# device. Restarts the prefix's wine server. Needs WINEPREFIX.
set -euo pipefail
: "${WINEPREFIX:?}"
for port in com1 com3; do
  ln -sfn /nonexistent/serial-port "$WINEPREFIX/$port-line"
  wine reg add 'HKLM\Software\Wine\Ports' /v "${port^^}" /d "$WINEPREFIX/$port-line" /f >/dev/null 2>&1
done
wineserver -k >/dev/null 2>&1 || true
wineboot >/dev/null 2>&1

// A service not yet built for Windows: the default printer. It answers as the host does
// when there is no default printer: nothing prints, quietly.
#include "runtime/platform/platform.h"

// ---- the default printer: there is none -----------------------------------------------------
PlatformPrinter *platform_printer_open(PlatformPrinterMedia *) { return nullptr; }
bool platform_printer_send(PlatformPrinter *, const char *, const char *, const uint8_t *, size_t) {
  return false;
}
void platform_printer_close(PlatformPrinter *) {}

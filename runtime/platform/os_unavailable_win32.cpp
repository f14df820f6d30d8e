// Services not yet built for Windows: the default printer, the text clipboard, desktop
// capture and synthetic input. Each answers as the host does when the service is missing:
// no default printer (nothing prints, quietly), no clipboard text, no desktop.
#include "runtime/platform/platform.h"

// ---- the default printer: there is none -----------------------------------------------------
PlatformPrinter *platform_printer_open(PlatformPrinterMedia *) { return nullptr; }
bool platform_printer_send(PlatformPrinter *, const char *, const char *, const uint8_t *, size_t) {
  return false;
}
void platform_printer_close(PlatformPrinter *) {}

// ---- the clipboard: nobody owns it and nothing can be put on it -----------------------------
bool platform_clipboard_set(const std::string &) { return false; }
bool platform_clipboard_get(std::string *utf8, int) {
  utf8->clear();
  return false;
}
bool platform_clipboard_owned() { return false; }

// ---- the desktop: no capture, no synthetic click or key ---------------------------------------
bool platform_desktop_size(int *width, int *height) {
  *width = *height = 0;
  return false;
}
bool platform_desktop_read(int, int, int, int, uint32_t *) { return false; }
bool platform_desktop_click(int, int) { return false; }
bool platform_desktop_key(int, char, int) { return false; }

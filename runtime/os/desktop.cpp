// The desktop: capturing it into a new 32-bit image, clicking on it, and typing into the
// window that has the keyboard focus.
#include <algorithm>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

int32_t rt_screen_image(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t passed) {
  if (rt_error_pending()) return 0;
  int width, height;
  if (!platform_desktop_size(&width, &height)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (!(passed & 1)) {
    x1 = y1 = 0;
    x2 = width - 1;
    y2 = height - 1;
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width - 1);
  y2 = std::min(y2, height - 1);
  // Nothing of the rectangle on the desktop (inverted, empty, or outside it).
  if (x1 > x2 || y1 > y2) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (w > 65535 || h > 65535) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  if (!platform_desktop_read(x1, y1, w, h, pixels.data())) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  int32_t index = image_create(w, h, 32);
  if (!index) return -1;
  uint32_t *to = static_cast<uint32_t *>(image_table[index].pixels);
  for (size_t i = 0; i < pixels.size(); i++) to[i] = pixels[i] | 0xFF000000u;
  return -index;
}

void rt_screen_click(int32_t x, int32_t y) {
  if (rt_error_pending()) return;
  platform_desktop_click(x, y);
}

void rt_screen_print(BasicString *text) {
  if (rt_error_pending()) return;
  std::string bytes = os_bytes(text);
  static const struct {
    uint8_t code;
    int key;
  } extended[] = {
      {75, DESKTOP_KEY_LEFT},    {77, DESKTOP_KEY_RIGHT},  {72, DESKTOP_KEY_UP},
      {80, DESKTOP_KEY_DOWN},    {82, DESKTOP_KEY_INSERT}, {71, DESKTOP_KEY_HOME},
      {83, DESKTOP_KEY_DELETE},  {79, DESKTOP_KEY_END},    {81, DESKTOP_KEY_PAGE_DOWN},
      {73, DESKTOP_KEY_PAGE_UP},
  };
  for (size_t i = 0; i < bytes.size(); i++) {
    uint8_t b = uint8_t(bytes[i]);
    if (b == 9) {
      platform_desktop_key(DESKTOP_KEY_TAB, 0, 0);
    } else if (b == 8) {
      platform_desktop_key(DESKTOP_KEY_BACKSPACE, 0, 0);
    } else if (b == 13) {
      platform_desktop_key(DESKTOP_KEY_ENTER, 0, 0);
    } else if (b >= 1 && b <= 26) {
      platform_desktop_key(0, char(b + 96), DESKTOP_WITH_CTRL);  // the letter's own key
    } else if (b == 0) {
      if (++i >= bytes.size()) break;
      uint8_t code = uint8_t(bytes[i]);
      if (code == 15) platform_desktop_key(DESKTOP_KEY_TAB, 0, DESKTOP_WITH_SHIFT);
      for (const auto &e : extended)
        if (e.code == code) platform_desktop_key(e.key, 0, 0);
    } else if (b >= 32 && b <= 126) {
      platform_desktop_key(0, char(b), 0);
    }
  }
}

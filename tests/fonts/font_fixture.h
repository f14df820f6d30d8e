// Shared by the font suites: the installed DejaVu fonts, loading by path, and pixel
// counting on images.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"
#include "runtime/screen/screen.h"
#include "tests/support/runtime_fixture.h"

#define DEJAVU "/usr/share/fonts/truetype/dejavu/"
inline const char *const SANS = DEJAVU "DejaVuSans.ttf";
inline const char *const MONO = DEJAVU "DejaVuSansMono.ttf";
inline const char *const SERIF = DEJAVU "DejaVuSerif.ttf";

class FontTest : public RuntimeTest {
 protected:
  void TearDown() override { pending_error = 0; }
  static uint32_t error() { return pending_error.load(); }
  static BasicString *text(const std::string &s) {
    return bstr_from_text(s.data(), int32_t(s.size()));
  }
  // _LOADFONT(path, height[, options]).
  static int32_t load(const std::string &path, int32_t height, const char *options = nullptr) {
    return rt_load_font(text(path), height, options ? text(options) : nullptr, options ? 1 : 0);
  }
  // A 32-bit image filled with `back`, made the destination; returns its handle.
  static int32_t image32(int32_t w, int32_t h, uint32_t back) {
    int32_t handle = rt_new_image(w, h, 32, 1);
    Image &im = image_table[-handle];
    for (int32_t i = 0; i < w * h; i++) static_cast<uint32_t *>(im.pixels)[i] = back;
    rt_set_dest(handle);
    return handle;
  }
  static uint32_t pixel(const Image &im, int32_t x, int32_t y) {
    return image_pixel_get(&im, x, y);
  }
  // Bounding box of the pixels that differ from `back`; false when there are none.
  static bool ink_box(const Image &im, uint32_t back, int32_t *x0, int32_t *y0, int32_t *x1,
                      int32_t *y1, int64_t *count = nullptr) {
    *x0 = *y0 = INT32_MAX;
    *x1 = *y1 = -1;
    int64_t n = 0;
    for (int32_t y = 0; y < im.size_y; y++)
      for (int32_t x = 0; x < im.size_x; x++)
        if (pixel(im, x, y) != back) {
          n++;
          *x0 = std::min(*x0, x);
          *x1 = std::max(*x1, x);
          *y0 = std::min(*y0, y);
          *y1 = std::max(*y1, y);
        }
    if (count) *count = n;
    return n > 0;
  }
};

/*
 * Reads a captured RGB picture back as text by comparing every cell pixel for pixel with each
 * glyph of a built-in font. window_text_rows picks the cell size from the font, tests codes
 * through glyph_lit and keeps the first code that fits. window_pixel and window_rows_dump help
 * tests check single pixels and print the result on failure.
 */
#include "tests/support/window_text.h"

#include "runtime/screen/screen.h"

namespace {

// Glyph pixel (x 0..7, row) of a code in a built-in font, from the constant tables.
bool glyph_lit(int font, int code, int row, int x) {
  // Fonts 8 and 9 use 64-byte 8x8 glyphs; 14 and 15 take rows 1..14 of a 16-row glyph, skipping
  // its first row; any other font uses all 16 rows. For example, code 65, row 0, x 3 in font 16
  // reads index 65*128+3 = 8323.
  switch (font) {
    case 8:
    case 9: return VGA_GLYPHS_8X8[code * 64 + row * 8 + x] != 0;
    case 14:
    case 15: return VGA_GLYPHS_8X16[code * 128 + (row + 1) * 8 + x] != 0;
    default: return VGA_GLYPHS_8X16[code * 128 + row * 8 + x] != 0;
  }
}

}  // namespace

uint32_t window_pixel(const std::vector<uint8_t> &rgb, int width, int x, int y) {
  // Row-major, 3 bytes per pixel, with no bounds check, so the caller must keep x and y inside the
  // picture.
  const uint8_t *p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::vector<std::string> window_text_rows(const std::vector<uint8_t> &rgb, int width, int height,
                                          int font, int columns, int rows) {
  // A wide cell is 16 pixels across and each glyph column covers two of them, so the lookup below
  // uses x / 2.
  const bool wide = font == 9 || font == 15 || font == 17;
  const int cell_h = font == 8 || font == 9 ? 8 : font == 14 || font == 15 ? 14 : 16;
  const int cell_w = wide ? 16 : 8;
  std::vector<std::string> out;
  // A picture too small for the grid gives no rows at all; for example, 80 columns in font 9 need
  // 1280 pixels of width.
  if (width < columns * cell_w || height < rows * cell_h) return out;
  auto lit = [&](int x, int y) {
    const uint8_t *p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    return p[0] > 0x20 || p[1] > 0x20 || p[2] > 0x20;
  };
  for (int row = 0; row < rows; ++row) {
    std::string text;
    for (int col = 0; col < columns; ++col) {
      auto fits = [&](int code) {
        for (int r = 0; r < cell_h; ++r)
          for (int x = 0; x < cell_w; ++x)
            if (glyph_lit(font, code, r, wide ? x / 2 : x) !=
                lit(col * cell_w + x, row * cell_h + r))
              return false;
        return true;
      };
      char found = '\x7f';
      // Printable codes are tried first, so when several codes share one picture the printable one
      // wins.
      for (int code = 32; code < 127 && found == '\x7f'; ++code)
        if (fits(code)) found = char(code);
      for (int code = 0; code < 256 && found == '\x7f'; ++code)
        if ((code < 32 || code >= 127) && fits(code)) found = char(code);
      text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out.push_back(text);
  }
  return out;
}

std::string window_rows_dump(const std::vector<std::string> &rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].empty()) out += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return out;
}

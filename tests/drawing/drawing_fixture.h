// Shared set-up of the drawing tests: the graphics fixture plus pictures of small images as
// rows of characters ('.' for 0, '#' for 1 or any other value in hex digits 2-F, '*' above
// 15), so hand-checked expectations read as pictures.
#pragma once
#include <string>
#include <vector>

#include "runtime/values/values.h"
#include "tests/graphics/graphics_fixture.h"

class DrawingTest : public GraphicsTest {
 protected:
  static char glyph(uint32_t v) {
    if (v == 0) return '.';
    if (v == 1) return '#';
    if (v < 16) return "0123456789ABCDEF"[v];
    return '*';
  }
  // Rows y0..y0+h-1, columns x0..x0+w-1 of the destination.
  static std::vector<std::string> picture(int32_t x0, int32_t y0, int32_t w, int32_t h) {
    std::vector<std::string> rows;
    for (int32_t y = y0; y < y0 + h; y++) {
      std::string row;
      for (int32_t x = x0; x < x0 + w; x++) row += glyph(pixel(x, y));
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> whole_picture() {
    return picture(0, 0, dest_image->size_x, dest_image->size_y);
  }
  // Draws a picture into the destination: '.' 0, '#' 1, hex digits their value.
  static void draw_picture(const std::vector<std::string> &rows, int32_t x0 = 0, int32_t y0 = 0) {
    for (size_t y = 0; y < rows.size(); y++)
      for (size_t x = 0; x < rows[y].size(); x++) {
        char ch = rows[y][x];
        uint32_t v = ch == '.' ? 0
                     : ch == '#'
                         ? 1
                         : static_cast<uint32_t>(std::stoi(std::string(1, ch), nullptr, 16));
        image_pixel_put(dest_image, x0 + static_cast<int32_t>(x), y0 + static_cast<int32_t>(y), v);
      }
  }
  static void clear() {
    image_fill_plain(dest_image, 0, 0, dest_image->size_x - 1, dest_image->size_y - 1, 0);
  }
  static BasicString *text(const std::string &s) {
    return bstr_from_text(s.data(), static_cast<int32_t>(s.size()));
  }
};

inline std::string joined(const std::vector<std::string> &rows) {
  std::string s = "\n";
  for (const auto &r : rows) s += r + "\n";
  return s;
}

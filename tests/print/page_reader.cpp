// Reading printed sheets back as text (see page_reader.h).
#include "tests/print/page_reader.h"

#include "runtime/print/print.h"
#include "runtime/screen/screen.h"

namespace {

// A cell of 8 x 16 pixels as 128 bits, row by row.
struct CellBits {
  // Pixel i of the cell is bit i & 63 of top for i below 64 (rows 0 to 7) and of bottom otherwise
  // (rows 8 to 15).
  uint64_t top = 0, bottom = 0;
  void set(int32_t i) { (i < 64 ? top : bottom) |= uint64_t(1) << (i & 63); }
  // The number of pixels where the two cells differ, counted over both halves.
  int distance(const CellBits &other) const {
    return __builtin_popcountll(top ^ other.top) + __builtin_popcountll(bottom ^ other.bottom);
  }
};

const std::vector<CellBits> &printable_glyphs() {  // codes 32 to 126
  // Built once, on the first call; the glyph table has one byte per pixel, 128 per code, and any
  // nonzero byte is ink, so glyph k of the vector is code 32 + k.
  static const std::vector<CellBits> glyphs = [] {
    std::vector<CellBits> all(95);
    for (int code = 32; code < 127; code++)
      for (int32_t i = 0; i < 128; i++)
        if (VGA_GLYPHS_8X16[code * 128 + i]) all[code - 32].set(i);
    return all;
  }();
  return glyphs;
}

}  // namespace

std::vector<std::string> page_lines(const std::function<bool(int32_t x, int32_t y)> &ink) {
  const std::vector<CellBits> &glyphs = printable_glyphs();
  std::vector<std::string> lines;
  for (int32_t row = 0; row < PRINTER_PAGE_ROWS; row++) {
    std::string line;
    for (int32_t col = 0; col < PRINTER_PAGE_WIDTH / 8; col++) {
      CellBits cell;
      for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 8; x++)
          if (ink(col * 8 + x, row * 16 + y)) cell.set(y * 8 + x);
      char best = '?';
      // The match must differ in at most 5 pixels. The strict comparison keeps the lowest code
      // among equally close glyphs, and an exact match (distance 0) ends the search early.
      int best_distance = 6;  // a few stray pixels are forgiven, no more
      for (int code = 32; code < 127 && best_distance > 0; code++) {
        int distance = cell.distance(glyphs[static_cast<size_t>(code - 32)]);
        if (distance < best_distance) {
          best_distance = distance;
          best = static_cast<char>(code);
        }
      }
      line += best;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> page_lines_of_picture(const uint32_t *pixels) {
  return page_lines([pixels](int32_t x, int32_t y) {
    uint32_t c = pixels[static_cast<size_t>(y) * PRINTER_PAGE_WIDTH + x];
    // A pixel is ink when R + G + B is below 384, an average below 128; mid-grey 0x808080 sums to
    // exactly 384 and reads as paper.
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 384;
  });
}

std::vector<std::string> page_lines_of_sheet(const GreyPicture &sheet) {
  return page_lines([&sheet](int32_t x, int32_t y) {
    // Each page pixel is sampled at its centre, x + 0.5, so pixel 0 is read half a pixel in from
    // the area's left edge rather than on it.
    return area_grey_at(sheet, (x + 0.5) / PRINTER_PAGE_WIDTH, (y + 0.5) / PRINTER_PAGE_HEIGHT) <
           128;
  });
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  // The separator goes before every row but the first, so the text has no trailing newline and no
  // rows gives "".
  for (size_t i = 0; i < lines.size(); i++) text += (i ? "\n" : "") + lines[i];
  return text;
}

// Reading printed sheets back as text: the printer page's 60 rows of 80 cells, each cell
// matched against the 8 x 16 glyphs it was printed with.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/print/private_cups.h"

// The rows of a page, given whether page pixel (x, y) of 640 x 960 is ink; trailing blanks
// and trailing empty rows are dropped. A cell that matches no glyph reads as '?'.
std::vector<std::string> page_lines(const std::function<bool(int32_t x, int32_t y)> &ink);
// A page picture of 640 x 960 (0x..RRGGBB) as the printer gets it.
std::vector<std::string> page_lines_of_picture(const uint32_t *pixels);
// A sheet printed by the private queue, the page over its printable area: each page pixel
// is read at the centre of the area it covers.
std::vector<std::string> page_lines_of_sheet(const GreyPicture &sheet);
// The rows joined with "\n".
std::string joined(const std::vector<std::string> &lines);

// A captured window read back as text: each cell of the picture compared with the glyphs
// of a built-in font (8, 14, 16; the wide fonts 9, 15, 17 have every pixel doubled).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Rows of text (trailing blanks dropped) of a picture of 3 bytes per pixel, read from the
// top-left corner as columns x rows cells; a cell that matches no glyph reads as '\x7f'.
// A pixel is lit when any component is above 20h.
std::vector<std::string> window_text_rows(const std::vector<uint8_t> &rgb, int width, int height,
                                          int font, int columns, int rows);
// The non-empty rows as "N|text" lines (N counted from 1), for failure messages.
std::string window_rows_dump(const std::vector<std::string> &rows);
// The picture's pixel at (x, y) as 0xRRGGBB.
uint32_t window_pixel(const std::vector<uint8_t> &rgb, int width, int x, int y);

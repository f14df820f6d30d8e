/*
 * Reads a screen image back as text. It points the runtime's source image at the wanted index,
 * reads each cell through the screen-character function, and restores the previous source.
 * screen_text and dest_text cut and join those rows. print_item and print_line drive the PRINT
 * path with a temporary string built from the text.
 */
#include "tests/support/screen_text.h"

#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

std::vector<std::string> screen_lines(int32_t index) {
  std::vector<std::string> lines;
  if (!image_handle_valid(index)) return lines;
  const Image &image = image_table[index];
  // rt_screen_read reads from the source image, so the source is switched to index and its
  // pointers refreshed. Both are restored before returning.
  int32_t saved_source = source_index;
  source_index = index;
  image_pointers_refresh();
  int32_t rows = image_rows(&image), columns = image_columns(&image);
  for (int32_t row = 1; row <= rows; row++) {
    std::string line;
    for (int32_t col = 1; col <= columns; col++) {
      int32_t c = rt_screen_read(row, col, 0, 0);
      line.push_back(c == 0 ? ' ' : static_cast<char>(c));
    }
    // On a row that is all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // line becomes empty.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  source_index = saved_source;
  image_pointers_refresh();
  return lines;
}

std::string screen_text(int32_t index, int32_t first, int32_t last) {
  std::vector<std::string> lines = screen_lines(index);
  // A last row beyond the row count is clamped to it. first is not checked and must be at least 1.
  if (last == 0 || last > static_cast<int32_t>(lines.size()))
    last = static_cast<int32_t>(lines.size());
  std::string out;
  for (int32_t row = first; row <= last; row++) {
    if (row > first) out += "\n";
    out += lines[row - 1];
  }
  return out;
}

std::string dest_text(int32_t first, int32_t last) { return screen_text(dest_index, first, last); }

void print_item(const std::string &text, int newline) {
  BasicString *s = bstr_from_text(text.data(), static_cast<int32_t>(text.size()));
  rt_print_fit(s);
  rt_print(s, newline);
  // The string is released right after printing by freeing temporaries from mark 0.
  bstr_free_temporaries(0, 0);
}

void print_line(const std::string &text) {
  print_item(text, 0);
  // The line end is a second PRINT, of the blank string with newline 1, after the item was printed
  // without one.
  rt_print(blank_string, 1);
}

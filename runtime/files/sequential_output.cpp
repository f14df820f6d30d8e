// PRINT # to a sequential file: the text, the column count, the space and zone flags and
// the line end.
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"

namespace {

constexpr int64_t ZONE_WIDTH = 14;

// The file of a sequential output statement, or nullptr with the error raised.
FileRecord *output_file(int32_t n) {
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return nullptr;
  if (f->mode != MODE_OUTPUT) {
    rt_error(ERR_BAD_FILE_MODE);
    return nullptr;
  }
  if (!f->can_write) {
    rt_error(ERR_PATH_FILE_ACCESS);
    return nullptr;
  }
  return f;
}

void advance_column(FileRecord *f, const uint8_t *bytes, int64_t count) {
  // Only the part after the last CR counts; LF leaves the column alone.
  const uint8_t *last_cr = nullptr;
  for (int64_t i = count; i > 0; i--)
    if (bytes[i - 1] == 13) {
      last_cr = bytes + i - 1;
      break;
    }
  if (last_cr == nullptr) {
    int64_t lf = 0;
    for (int64_t i = 0; i < count; i++) lf += bytes[i] == 10;
    f->column += count - lf;
    return;
  }
  int64_t after = 0;
  for (const uint8_t *p = last_cr + 1; p < bytes + count; p++) after += *p != 10;
  f->column = 1 + after;
}

}  // namespace

void rt_print_file(int32_t n, BasicString *text, int32_t space, int32_t zone, int32_t line_end) {
  if (rt_error_pending()) return;
  FileRecord *f = output_file(n);
  if (f == nullptr) return;
  if (text != nullptr && text->length > 0) {
    if (file_raise(file_write_sequential(f, text->data, text->length))) return;
    advance_column(f, text->data, text->length);
  }
  if (space || zone) {
    int64_t count = 1;
    if (zone) {
      int64_t after = f->column;  // column after the one space is f->column + 1
      int64_t rem = after % ZONE_WIDTH;
      count += rem == 0 ? 0 : ZONE_WIDTH - rem;
    }
    static const uint8_t spaces[ZONE_WIDTH + 1] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (file_raise(file_write_sequential(f, spaces, count))) return;
    f->column += count;
  }
  if (line_end) {
    static const uint8_t crlf[2] = {13, 10};
    if (file_raise(file_write_sequential(f, crlf, 2))) return;
    f->column = 1;
  }
}

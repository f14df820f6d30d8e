// WIDTH: the text geometry of the screen or of the destination image, and WIDTH LPRINT.
#include <cstdlib>
#include <cstring>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"

int32_t printer_width = 80;

namespace {

constexpr int32_t WIDTH_COLUMNS = 1, WIDTH_ROWS = 2;

// Releases every page from 1 upward except `keep` (the destination, which is about to
// change); a released page that was shown, read or drawn on is replaced there by page 0.
// Released pages are made afresh on their next use.
void other_pages_release(int32_t keep) {
  int32_t first = page_list[0];
  // The composer may be reading one of them.
  int32_t paused = display_pause_begin();
  for (int32_t page = 1; page < page_count; page++) {
    int32_t index = page_list[page];
    if (!index || index == keep) continue;
    if (display_index == index) display_index = first;
    if (source_index == index) source_index = first;
    if (dest_index == index) dest_index = first;
    image_release(index);
    page_list[page] = 0;
  }
  image_pointers_refresh();
  prev_frame_valid.store(0);
  display_pause_end(paused);
}

// Runs SCREEN 0 with a pending text geometry (-1 = not given, font -1 = from the rows).
void text_screen_rebuild(int32_t columns, int32_t rows, int32_t font) {
  pending_cols = columns;
  pending_rows = rows;
  pending_font = font;
  rt_screen(0, 0, 0, 0, 0, 1);
}

// The request as a text geometry (40 or 80 columns; 25, 43 or 50 rows), or error 5.
void text_geometry_request(int32_t columns, int32_t rows, int32_t passed) {
  bool cols_given = passed & WIDTH_COLUMNS, rows_given = passed & WIDTH_ROWS;
  if ((cols_given && columns != 40 && columns != 80) ||
      (rows_given && rows != 25 && rows != 43 && rows != 50)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  int32_t font = -1;
  if (cols_given && rows_given)
    font = (rows == 50 ? 8 : rows == 43 ? 14 : 16) + (columns == 40 ? 1 : 0);
  text_screen_rebuild(cols_given ? columns : -1, rows_given ? rows : -1, font);
}

// A new buffer for a 32-bit or 256-colour image: allocated before anything changes, then
// swapped in while the composer waits (when the image is a page), the old one freed.
void pixel_image_resize(int32_t index, int64_t width, int64_t height) {
  if (width > 65535 || height > 65535) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  Image *image = &image_table[index];
  void *buffer =
      std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), image->pixel_bytes);
  if (!buffer) {
    rt_error(ERR_OUT_OF_MEMORY);
    return;
  }
  bool is_page = image->owner_flags & IMAGE_IS_PAGE;
  if (is_page) other_pages_release(index);
  image = &image_table[index];
  uint32_t fore = image->fore_colour, back = image->back_colour;
  int32_t font = image->font_id;
  // Memory blocks made over the old buffer must read as freed from now on.
  if (image->lock_serial && runtime_hooks.image_lock_free) runtime_hooks.image_lock_free(image);
  image->lock_block = nullptr;
  image->lock_serial = 0;
  int32_t paused = is_page ? display_pause_begin() : 0;
  void *old = image->pixels;
  bool owned = image->owner_flags & IMAGE_OWNS_PIXELS;
  image->pixels = buffer;
  image->size_x = static_cast<uint16_t>(width);
  image->size_y = static_cast<uint16_t>(height);
  image->owner_flags |= IMAGE_OWNS_PIXELS;
  image_reset(index);
  image->fore_colour = fore;
  image->back_colour = back;
  image->draw_colour = fore;
  image_set_font(font, index);
  if (is_page) prev_frame_valid.store(0);
  display_pause_end(paused);
  if (owned) std::free(old);
}

// Remembers the colours, resets the image (clearing it) and sets the new font; the full
// switch also gives the WINDOW corners back (inactive: plain pixel coordinates follow).
void font_switch(int32_t index, int32_t font, bool full) {
  if (page_list[0] && (image_table[index].owner_flags & IMAGE_IS_PAGE)) other_pages_release(index);
  Image *image = &image_table[index];
  uint32_t fore = image->fore_colour, back = image->back_colour;
  float x1 = image->world_x1, y1 = image->world_y1, x2 = image->world_x2, y2 = image->world_y2;
  image_reset(index);
  if (full && x1 != x2 && y1 != y2) {
    int32_t dest = dest_index;
    dest_index = index;
    image_pointers_refresh();
    // The corners are kept top (y1) and bottom (y2): the SCREEN form when top is lower.
    rt_window(x1, y1, x2, y2, y1 < y2 ? 3 : 1);
    dest_index = dest;
    image_pointers_refresh();
    image_table[index].coord_state = 0;
  }
  image = &image_table[index];
  image->fore_colour = fore;
  image->back_colour = back;
  image->draw_colour = fore;
  image_set_font(font, index);
}

// The font WIDTH picks on a 640-pixel EGA/VGA screen whose second font is `tall` (14 or
// 16); 0 when the request does not fit the image.
int32_t tall_font_pick(const Image &d, int64_t columns, int64_t rows, int32_t passed,
                       int32_t tall) {
  bool cols_given = passed & WIDTH_COLUMNS, rows_given = passed & WIDTH_ROWS;
  if (cols_given && columns * 8 != d.size_x) return 0;
  if (rows_given) {
    if (rows * 8 == d.size_y) return 8;
    if (rows * tall == d.size_y) return tall;
    if (tall == 14 && rows == 43 && d.size_y == 350) return 8;
    return 0;
  }
  return font_height[d.font_id] > 8 ? tall : 8;
}

void screen_width(int32_t columns, int32_t rows, int32_t passed) {
  text_autogrow = 0;
  bool cols_given = passed & WIDTH_COLUMNS, rows_given = passed & WIDTH_ROWS;
  if (!cols_given && !rows_given) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if ((cols_given && columns < 1) || (rows_given && rows < 1)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (!image_handle_valid(dest_index)) {
    rt_error(ERR_INVALID_HANDLE);
    return;
  }
  const Image &d = *dest_image;
  int32_t index = dest_index;
  switch (d.mode) {
    case 32:
    case 256: {
      int64_t cell_w = font_width[d.font_id] ? font_width[d.font_id] : 1;
      int64_t width = cols_given ? columns * cell_w : d.size_x;
      int64_t height = rows_given ? rows * int64_t{font_height[d.font_id]} : d.size_y;
      if (width == d.size_x && height == d.size_y) return;
      pixel_image_resize(index, width, height);
      return;
    }
    case 0: {
      int32_t cols = cols_given ? columns : d.size_x;
      int32_t rws = rows_given ? rows : d.size_y;
      if (cols > 65535 || rws > 65535) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      int32_t font = (rws >= 50 ? 8 : rws >= 43 ? 14 : 16) + (cols <= 40 ? 1 : 0);
      if (cols == d.size_x && rws == d.size_y && font == d.font_id) return;
      text_screen_rebuild(cols, rws, font);
      return;
    }
    case 1:
    case 2:
    case 7:
    case 8:
    case 13:
      if ((!cols_given || int64_t{columns} * 8 == d.size_x) &&
          (!rows_given || int64_t{rows} * 8 == d.size_y)) {
        if (d.font_id != 8) font_switch(index, 8, false);
        return;
      }
      break;
    case 9:
    case 10:
    case 11:
    case 12: {
      int32_t font = tall_font_pick(d, columns, rows, passed, d.mode <= 10 ? 14 : 16);
      if (font) {
        if (font != d.font_id) font_switch(index, font, true);
        return;
      }
      break;
    }
    default: break;
  }
  text_geometry_request(columns, rows, passed);
}

}  // namespace

void rt_width(int32_t device, int32_t columns, int32_t rows, int32_t passed) {
  if (rt_error_pending()) return;
  if (device == 2) {
    if (passed != WIDTH_COLUMNS || columns < 1 || columns > 255) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
    printer_width = columns;
    return;
  }
  if (device != 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  screen_width(columns, rows, passed);
}

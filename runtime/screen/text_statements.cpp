// Text statements and functions: CLS, LOCATE, COLOR, VIEW PRINT, CSRLIN, POS, the
// screen-character function, control-character switching and the function-key line.
#include <cstring>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/real_memory/real_memory.h"
#include "runtime/screen/screen.h"

// ---- CLS ---------------------------------------------------------------------------------

static void fill_text_rows(Image *d, int32_t first, int32_t last, uint8_t attr) {
  // Rows are 1-based and clamped to the grid, so a range past either edge fills only the rows that
  // exist, and first greater than last fills nothing. Each cell is two bytes (the character, then
  // its attribute), so a row spans size_x * 2 bytes.
  if (first < 1) first = 1;
  if (last > d->size_y) last = d->size_y;
  auto *cells = static_cast<uint8_t *>(d->pixels);
  for (int32_t row = first; row <= last; row++) {
    uint8_t *cell = cells + static_cast<size_t>(row - 1) * d->size_x * 2;
    for (int32_t i = 0; i < d->size_x; i++) {
      cell[i * 2] = 0x20;
      cell[i * 2 + 1] = attr;
    }
  }
}

// Setting the force flag makes key_line_draw repaint the line while it is on, even though its
// on/shown state has not changed.
static void key_line_redraw() {
  key_line_force = 1;
  key_line_draw();
}

// Every check comes before any change. Mode 32 accepts any colour value; other modes must stay
// within colour_mask. The method must be 0, 1 or 2.
void rt_cls(int32_t method, uint32_t colour, int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) return;
  bool has_method = passed & PASSED_1, has_colour = passed & PASSED_2;
  if (has_colour && d->mode != 32 && colour > d->colour_mask) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (has_method && (method < 0 || method > 2)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint32_t c = has_colour ? colour : d->back_colour;
  // Every form of CLS puts the cursor at the top of the text view and resets DRAW's angle and
  // scale, including text-mode method 1, which fills nothing.
  d->cur_row = d->text_top;
  d->cur_col = 1;
  d->wrap_pending = 0;
  d->turtle_angle = 0;
  d->turtle_scale = 1.0;
  if (d->is_text) {
    // The attribute takes its background bits 4-6 from the colour's low three bits, bit 7 from bit
    // 4 of the foreground, and its low nibble from the foreground. For example, colour 1 with
    // foreground 0x1E gives 0x10 | 0x80 | 0x0E = 0x9E.
    auto attr = static_cast<uint8_t>(((c & 7) * 16) | ((d->fore_colour & 0x10) * 8) |
                                     (d->fore_colour & 0x0F));
    // With no method, CLS clears the text view plus the bottom row that holds the key line. Method
    // 0 clears the whole grid. Method 2 clears only the view and leaves the key line as it is.
    if (!has_method) {
      fill_text_rows(d, d->text_top, d->text_bottom, attr);
      fill_text_rows(d, d->size_y, d->size_y, attr);
      key_line_redraw();
    } else if (method == 0) {
      fill_text_rows(d, 1, d->size_y, attr);
      key_line_redraw();
    } else if (method == 2) {
      fill_text_rows(d, d->text_top, d->text_bottom, attr);
    }
    return;
  }
  // Graphics method 2 clears the pixel band of the text view. For example, with font height 16 and
  // a view of rows 1 to 24, it fills y 0 to 383 across the full width.
  if (has_method && method == 2) {
    int32_t fh = font_height[d->font_id];
    image_fill_plain(d, 0, (d->text_top - 1) * fh, d->size_x - 1, d->text_bottom * fh - 1, c);
    return;
  }
  // With no method or method 1, the viewport is filled when coord_state is non-zero. Method 0, or
  // a state of 0, fills the whole image.
  if ((!has_method || method == 1) && d->coord_state != 0)
    image_fill_plain(d, d->clip_left, d->clip_top, d->clip_right, d->clip_bottom, c);
  else
    image_fill_plain(d, 0, 0, d->size_x - 1, d->size_y - 1, c);
  // The pen goes to the viewport's centre by integer halving of its size: a clip of 0..319 gives
  // 160.
  d->pen_x = static_cast<float>((d->clip_right - d->clip_left + 1) / 2);
  d->pen_y = static_cast<float>((d->clip_bottom - d->clip_top + 1) / 2);
  // In state 2 the pixel centre is mapped back through the world shift and scale, so the pen ends
  // up in WINDOW coordinates.
  if (d->coord_state == 2) {
    d->pen_x = (d->pen_x - d->world_shift_x) / d->world_scale_x;
    d->pen_y = (d->pen_y - d->world_shift_y) / d->world_scale_y;
  }
  key_line_redraw();
}

// ---- LOCATE ------------------------------------------------------------------------------

constexpr uint32_t TEXT_MEMORY = 0xB8000;

// A row must not be above text_top. A row below text_bottom is only accepted when it is the grid's
// last row, or when the start-up auto-grow is still armed.
void rt_locate(int32_t row, int32_t column, int32_t cursor, int32_t start, int32_t stop,
               int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) return;
  bool has_row = passed & PASSED_1, has_col = passed & PASSED_2, has_cursor = passed & PASSED_3;
  bool has_start = passed & PASSED_4, has_stop = passed & PASSED_5;
  int32_t rows = image_rows(d);
  if (has_row) {
    if (row < d->text_top) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
    if (row != rows && row > d->text_bottom) {
      // The start-up screen grows to 80 x 50 for a program that locates beyond row 25.
      if (!text_autogrow) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      text_autogrow = 0;
      // Auto-grow is disarmed before these checks, so a second out-of-range LOCATE fails even when
      // this one fails too.
      if (row > 50 || (has_col && (column < 1 || column > image_columns(d)))) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      // The 4000 bytes are one 80 x 25 page (80 * 25 * 2). Rebuilding SCREEN 0 blanks the whole 64
      // KB text block, so the old screen is saved here and copied back onto page 0 of the new 80 x
      // 50 grid.
      uint8_t saved[4000];
      std::memcpy(saved, real_memory + TEXT_MEMORY, sizeof(saved));
      uint32_t fore = d->fore_colour, back = d->back_colour;
      screen_text_resize(80, 50);
      if (rt_error_pending()) return;
      std::memcpy(real_memory + TEXT_MEMORY, saved, sizeof(saved));
      // The resize makes new pages, so the old pointer is stale. It is fetched again before the
      // saved colours go back.
      d = dest_image;
      d->fore_colour = fore;
      d->back_colour = back;
    }
  }
  // The column is checked against the grid as it is after any growth.
  int32_t columns = image_columns(d);
  if ((has_col && (column < 1 || column > columns)) || (has_cursor && cursor != 0 && cursor != 1) ||
      (has_start && (start < 0 || start > 31)) || (has_stop && (stop < 0 || stop > 31))) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (has_row) {
    d->cur_row = static_cast<int16_t>(row);
    d->wrap_pending = 0;
  }
  if (has_col) {
    d->cur_col = static_cast<int16_t>(column);
    d->wrap_pending = 0;
  }
  // LOCATE with neither row nor column keeps a pending wrap but marks it with the value 2.
  if (!has_row && !has_col && d->wrap_pending) d->wrap_pending = 2;
  // On a screen page, cursor visibility and shape are copied to every page, so switching pages
  // keeps the same cursor.
  bool is_page = d->owner_flags & IMAGE_IS_PAGE;
  if (has_cursor) {
    d->cursor_visible = cursor != 0;
    if (is_page)
      for (int32_t i = 0; i < page_count; i++)
        if (page_list[i]) image_table[page_list[i]].cursor_visible = d->cursor_visible;
  }
  if (has_start) d->cursor_start = static_cast<uint8_t>(start);
  if (has_stop) d->cursor_stop = static_cast<uint8_t>(stop);
  if ((has_start || has_stop) && is_page) {
    for (int32_t i = 0; i < page_count; i++) {
      if (!page_list[i]) continue;
      image_table[page_list[i]].cursor_start = d->cursor_start;
      image_table[page_list[i]].cursor_stop = d->cursor_stop;
    }
  }
}

// ---- COLOR -------------------------------------------------------------------------------

void rt_color(uint32_t fore, uint32_t back, uint32_t border, int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  // COLOR with no arguments does nothing. A limit of 0xFFFFFFFF lets any value through, and a
  // border is only accepted in mode 0.
  if (!d || !(passed & (PASSED_1 | PASSED_2 | PASSED_3))) return;
  bool has_f = passed & PASSED_1, has_b = passed & PASSED_2, has_border = passed & PASSED_3;
  uint32_t max_f = 0, max_b = 0;
  switch (d->mode) {
    case 32: max_f = max_b = 0xFFFFFFFFu; break;
    case 13:
    case 256: max_f = max_b = 255; break;
    case 12: max_f = max_b = 15; break;
    case 11: max_f = max_b = 1; break;
    case 10:
      max_f = 3;
      max_b = 8;
      break;
    case 9:
      max_f = 15;
      max_b = 63;
      break;
    case 7:
    case 8: max_f = max_b = 15; break;
    case 2:
      max_f = 1;
      max_b = 15;
      break;
    case 1:
      max_f = 15;
      max_b = 0xFFFFFFFFu;
      break;
    default:
      max_f = 31;
      max_b = 15;
      break;  // 0
  }
  if ((has_border && d->mode != 0) || (has_f && fore > max_f) || (has_b && back > max_b)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint32_t *palette = d->palette;
  switch (d->mode) {
    // In mode 1, the first number recolours palette entry 0. The low bit of the second picks
    // entries 1 to 3: odd gives vga_colours 3, 5 and 7, even gives 2, 4 and 6.
    case 1:
      if (has_f && palette) palette[0] = vga_colours[fore];
      if (has_b && palette) {
        const int odd[3] = {3, 5, 7}, even[3] = {2, 4, 6};
        for (int i = 0; i < 3; i++) palette[1 + i] = vga_colours[(back & 1) ? odd[i] : even[i]];
      }
      return;
    case 2:
    case 7:
    case 8:
      if (has_f) d->fore_colour = fore;
      if (has_b && palette) palette[0] = vga_colours[back];
      return;
    case 9:
      if (has_f) d->fore_colour = fore;
      if (has_b && palette) palette[0] = ega_colours[back];
      return;
    case 10:
      if (has_f) d->fore_colour = fore;
      // Mode 10 stores the background number itself in palette entry 4, not a colour looked up
      // from a table.
      if (has_b && palette) palette[4] = back;
      return;
    case 0:
      if (has_f) d->fore_colour = fore;
      // Only the low three bits are kept, matching the three background bits of a text attribute:
      // 12 becomes 4.
      if (has_b) d->back_colour = back & 7;
      return;
    default:  // 11, 12, 13, 256, 32
      if (has_f) d->fore_colour = fore;
      if (has_b) d->back_colour = back;
      return;
  }
}

// ---- VIEW PRINT, CSRLIN, POS -------------------------------------------------------------

void rt_view_print(int32_t top, int32_t bottom, int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) return;
  int32_t rows = image_rows(d);
  // Any passed argument means both bounds are checked. With none, the view resets to the whole
  // grid. Either way the cursor moves to the view's first row, column 1.
  if (passed) {
    if (top < 1 || top > bottom || bottom > rows) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
  } else {
    top = 1;
    bottom = rows;
  }
  d->text_top = static_cast<int16_t>(top);
  d->text_bottom = static_cast<int16_t>(bottom);
  d->cur_row = static_cast<int16_t>(top);
  d->cur_col = 1;
  d->wrap_pending = 0;
}

int32_t rt_csrlin() {
  const Image *d = dest_image;
  if (!d) return 0;
  // While a wrap is pending, CSRLIN reports the row the next character will land on, held at
  // text_bottom. For example, with text_bottom 24, row 10 gives 11 and row 24 gives 24.
  if (d->wrap_pending) return d->cur_row < d->text_bottom ? d->cur_row + 1 : d->text_bottom;
  return d->cur_row;
}

int32_t rt_pos() {
  const Image *d = dest_image;
  if (!d) return 0;
  return d->wrap_pending ? 1 : d->cur_col;
}

// ---- the screen-character function -------------------------------------------------------

int32_t rt_screen_read(int32_t row, int32_t column, int32_t colour_flag, int32_t passed) {
  // The character and attribute are read from the source image, not the destination. Text images
  // check the row and column against the full grid, ignoring VIEW PRINT.
  if (rt_error_pending()) return 0;
  const Image *s = source_image;
  if (!s) return 0;
  bool want_colour = (passed & PASSED_1) && colour_flag != 0;
  if (s->is_text) {
    if (row < 1 || row > s->size_y || column < 1 || column > s->size_x) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return 0;
    }
    const uint8_t *cell = static_cast<const uint8_t *>(s->pixels) +
                          (static_cast<size_t>(row - 1) * s->size_x + (column - 1)) * 2;
    return want_colour ? cell[1] : cell[0];
  }
  int32_t font = s->font_id;
  if (!font_is_builtin(font) || row < 1 || row > image_rows(s) || column < 1 ||
      column > image_columns(s)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  // For a font 16 pixels wide, scale is 2, so only even x are sampled. For example, x = 6 sets bit
  // 0x80 >> 3 = 0x10.
  int32_t fh = font_height[font], fw = font_width[font], scale = fw / 8;
  int32_t x0 = (column - 1) * fw, y0 = (row - 1) * fh;
  // The cell's set/clear pattern, 8 bits per glyph row (wide fonts: left pixel of a pair).
  uint8_t pattern[16] = {};
  uint32_t colour = 0;
  bool any = false;
  for (int32_t y = 0; y < fh; y++) {
    for (int32_t x = 0; x < fw; x++) {
      uint32_t v = image_pixel_get(s, x0 + x, y0 + y);
      if (!v) continue;
      // The colour reported is that of the first non-zero pixel in row order.
      if (!any) colour = v;
      any = true;
      if (x % scale == 0) pattern[y] |= static_cast<uint8_t>(0x80 >> (x / scale));
    }
  }
  // An empty cell reads as a space, or as colour 1. When some pixels are set, codes 0 to 255 are
  // compared row by row and the first matching glyph wins. If none matches, the result is a space,
  // or colour 0.
  if (!any) return want_colour ? 1 : 32;
  for (uint32_t code = 0; code < 256; code++) {
    bool equal = true;
    for (int32_t y = 0; y < fh && equal; y++) {
      const uint8_t *bits = builtin_glyph_row(font, code, y);
      uint8_t packed = 0;
      for (int32_t x = 0; x < 8; x++)
        if (bits[x]) packed |= static_cast<uint8_t>(0x80 >> x);
      equal = packed == pattern[y];
    }
    if (equal) return want_colour ? static_cast<int32_t>(colour) : static_cast<int32_t>(code);
  }
  return want_colour ? 0 : 32;
}

void rt_control_chars(int32_t state) {
  if (rt_error_pending()) return;
  // State 2 turns control-character handling off; any other state turns it back on.
  control_chars_off = state == 2;
}

// ---- the function-key line ---------------------------------------------------------------

// Paints one character at the cursor of the destination and advances, without wrapping.
static void key_line_put(uint32_t code) {
  screen_put_char(code);
  dest_image->cur_col++;
}

// Control codes in a key label become printable glyph codes, so they show on the line instead of
// acting. Every other byte passes through unchanged.
static uint32_t key_label_glyph(uint8_t c) {
  switch (c) {
    case 7: return 14;
    case 8: return 254;
    case 9: return 26;
    case 10: return 60;
    case 11: return 127;
    case 12: return 22;
    case 13: return 27;
    case 28: return 16;
    case 29: return 17;
    case 30: return 24;
    case 31: return 25;
    default: return c;
  }
}

void key_line_draw() {
  // The line is drawn when it is forced while on, or when the on/off setting differs from what was
  // last shown. The force flag is cleared even when nothing is drawn.
  bool run = (key_line_force && key_line_on) || key_line_on != key_line_shown;
  key_line_force = 0;
  if (!run) return;
  key_line_shown = key_line_on;
  if (page_count < 1 || !page_list[0]) return;
  // The line always goes on the last row of page 0, whatever page is active. The cursor, pending
  // wrap, colours and destination are saved here and restored at the end.
  int32_t saved_dest = dest_index;
  dest_index = page_list[0];
  image_pointers_refresh();
  Image *d = dest_image;
  int16_t col = d->cur_col, row = d->cur_row;
  uint8_t wrap = d->wrap_pending;
  uint32_t fore = d->fore_colour, back = d->back_colour;
  int32_t rows = image_rows(d), columns = image_columns(d);
  painting_key_line = 1;

  d->cur_row = static_cast<int16_t>(rows);
  if (d->is_text) {
    d->cur_col = 1;
    for (int32_t i = 0; i < columns; i++) key_line_put(' ');
  } else {
    int32_t fh = font_height[d->font_id];
    // In mode 32, the fill gets a full 0xFF alpha byte added to the background.
    uint32_t fill = d->mode == 32 ? (back | 0xFF000000u) : back;
    image_fill_plain(d, 0, (rows - 1) * fh, d->size_x - 1, rows * fh - 1, fill);
  }
  if (key_line_on && font_width[d->font_id] != 0) {
    // Each key gets columns / 12 cells, but never fewer than 8; when the width is raised to 8, the
    // shown width is rounded down to a multiple of 8. For example, 80 columns give zones of 8 and
    // keys 1 to 10, 40 columns give keys 1 to 5, and 120 columns give zones of 10 and all 12 keys.
    int32_t zone = columns / 12, shown = zone * 12;
    if (zone <= 7) {
      zone = 8;
      shown = columns / 8 * 8;
    }
    // Below 8 columns, one zone spans the whole width, so only key 1 appears.
    if (columns < 8) zone = shown = columns;
    for (int32_t key = 1; key <= 12; key++) {
      int32_t start = (key - 1) * zone;
      if (start >= shown) break;
      int32_t end = start + zone < shown ? start + zone : shown;  // exclusive, 0-based
      d->cur_col = static_cast<int16_t>(start + 1);
      char digits[4];
      // Keys 10 to 12 print two digits, such as "10", and the others print one. The digits stop at
      // the zone's end.
      int n = key >= 10 ? 2 : 1;
      digits[0] = static_cast<char>(key >= 10 ? '1' : '0' + key);
      digits[1] = static_cast<char>('0' + key % 10);
      for (int i = 0; i < n && d->cur_col - 1 < end; i++)
        key_line_put(static_cast<uint8_t>(digits[i]));
      // Keys 1 to 10 read label slots 1 to 10, and keys 11 and 12 read slots 30 and 31. A key with
      // no label shows only its number.
      int32_t slot = key <= 10 ? key : key + 19;
      BasicString *label =
          runtime_hooks.soft_key_text ? runtime_hooks.soft_key_text(slot) : nullptr;
      if (!label) continue;
      // On a text screen, a label in 7 on 0 is shown inverted as 0 on 7; every other colour pair
      // is shown as 7 on 0.
      if (d->is_text) {
        bool normal = d->fore_colour == 7 && d->back_colour == 0;
        d->fore_colour = normal ? 0 : 7;
        d->back_colour = normal ? 7 : 0;
      }
      // A label is cut at its zone's end and padded with spaces to fill the zone. The saved
      // colours then go back for the next key.
      for (int32_t i = 0; i < label->length && d->cur_col - 1 < end; i++)
        key_line_put(key_label_glyph(label->data[i]));
      while (d->cur_col - 1 < end) key_line_put(' ');
      d->fore_colour = fore;
      d->back_colour = back;
    }
  }
  painting_key_line = 0;
  d->cur_col = col;
  d->cur_row = row;
  d->wrap_pending = wrap;
  d->fore_colour = fore;
  d->back_colour = back;
  dest_index = saved_dest;
  image_pointers_refresh();
}

void rt_key_on() {
  if (rt_error_pending()) return;
  // Drawing happens only when this setting differs from the state last shown.
  key_line_on = 1;
  key_line_draw();
}

void rt_key_off() {
  if (rt_error_pending()) return;
  key_line_on = 0;
  key_line_draw();
}

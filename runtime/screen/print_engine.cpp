// The PRINT engine: characters into cells or glyph pixels, the held-at-the-margin cursor,
// wrapping, scrolling inside the text window, control codes, the fit check, print zones,
// TAB and SPC.
#include <cstdio>
#include <cstring>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

// A nonzero value makes print_bytes print the codes handled in its switch as glyphs instead of
// acting on them, and stops a console from ringing the bell.
int32_t control_chars_off = 0;
// A nonzero value also bypasses the control-code switch in print_bytes.
int32_t painting_key_line = 0;
int32_t text_autogrow = 0;
int32_t key_line_on = 0, key_line_shown = 0, key_line_force = 0;

// ---- characters --------------------------------------------------------------------------

static bool variable_width(const Image *d) { return !d->is_text && font_width[d->font_id] == 0; }

int32_t char_advance(uint32_t code) {
  const Image *d = dest_image;
  // A nonzero font width is the fixed advance. Width 0 marks a variable-width font, whose advance
  // comes from the loaded-font hook, or 8 pixels when there is no hook.
  int32_t w = font_width[d->font_id];
  if (w) return w;
  if (runtime_hooks.loaded_font_advance) return runtime_hooks.loaded_font_advance(d->font_id, code);
  return 8;
}

int32_t print_width(BasicString *text) {
  const Image *d = dest_image;
  if (!text || text->length <= 0) return 0;
  bool unicode = font_flags[d->font_id] & FONT_UNICODE;
  // Unicode fonts store each character as 4 little-endian bytes, so a 12-byte string holds 3
  // characters; trailing bytes short of a full 4 are not counted.
  int32_t count = unicode ? text->length / 4 : text->length;
  int32_t w = font_width[d->font_id];
  // With a fixed width the result is a plain product: 5 characters in an 8-pixel font give 40.
  if (w) return count * w;
  int32_t total = 0;
  for (int32_t i = 0; i < count; i++) {
    uint32_t code = unicode ? (text->data[i * 4] | (text->data[i * 4 + 1] << 8) |
                               (text->data[i * 4 + 2] << 16) |
                               (static_cast<uint32_t>(text->data[i * 4 + 3]) << 24))
                            : text->data[i];
    total += char_advance(code);
  }
  return total;
}

// Paints a built-in glyph (8 pixels wide, doubled for the wide fonts) at pixel (x, y).
static void paint_builtin_glyph(Image *d, uint32_t code, int32_t x, int32_t y) {
  int32_t font = d->font_id;
  int32_t height = font_height[font];
  // The scale is 1 for 8-pixel-wide fonts and 2 for 16-pixel ones, whose bits are each painted
  // twice.
  int32_t scale = font_width[font] / 8;
  uint32_t fore = d->fore_colour, back = d->back_colour;
  uint8_t mode = d->text_paint_mode;
  // Paint mode 1 paints only the set bits and mode 2 only the clear bits; any other value paints
  // both.
  bool paint_set = mode != 2, paint_clear = mode != 1;
  for (int32_t row = 0; row < height; row++) {
    int32_t py = y + row;
    // Rows above or below the image are skipped one by one, so a glyph may be partly visible.
    if (py < 0 || py >= d->size_y) continue;
    const uint8_t *bits = builtin_glyph_row(font, code, row);
    // The fast path needs the whole row inside the image horizontally. Otherwise each pixel is
    // clipped on its own and written through image_pixel_put, which also blends on 32-bit images.
    if (d->pixel_bytes == 1 && paint_set && paint_clear && x >= 0 && x + 8 * scale <= d->size_x) {
      // The common case: a palette image, both colours painted, glyph inside the image.
      uint8_t *out = static_cast<uint8_t *>(d->pixels) + static_cast<size_t>(py) * d->size_x + x;
      auto f = static_cast<uint8_t>(fore & d->colour_mask);
      auto b = static_cast<uint8_t>(back & d->colour_mask);
      if (scale == 1) {
        for (int32_t col = 0; col < 8; col++) out[col] = bits[col] ? f : b;
      } else {
        for (int32_t col = 0; col < 16; col++) out[col] = bits[col >> 1] ? f : b;
      }
      continue;
    }
    for (int32_t col = 0; col < 8 * scale; col++) {
      int32_t px = x + col;
      if (px < 0 || px >= d->size_x) continue;
      if (bits[col / scale]) {
        if (paint_set) image_pixel_put(d, px, py, fore);
      } else if (paint_clear) {
        image_pixel_put(d, px, py, back);
      }
    }
  }
}

void screen_put_char(uint32_t code) {
  Image *d = dest_image;
  if (!d) return;
  if (d->is_text) {
    // Text images hold 2 bytes per cell, the character and then its attribute. A cursor outside
    // the grid drops the character without any error.
    if (d->cur_row < 1 || d->cur_row > d->size_y || d->cur_col < 1 || d->cur_col > d->size_x)
      return;
    uint8_t *cell = static_cast<uint8_t *>(d->pixels) +
                    (static_cast<size_t>(d->cur_row - 1) * d->size_x + (d->cur_col - 1)) * 2;
    cell[0] = static_cast<uint8_t>(code);
    cell[1] = text_attribute(d->fore_colour, d->back_colour);
    return;
  }
  int32_t font = d->font_id;
  int32_t w = font_width[font];
  // For variable-width fonts cur_col holds pixel x plus 1 rather than a column number. A fixed
  // 8-pixel font at cur_col 3 paints at x = 16; a variable font at cur_col 3 paints at x = 2.
  int32_t x = w ? (d->cur_col - 1) * w : d->cur_col - 1;
  int32_t y = (d->cur_row - 1) * font_height[font];
  // Non-Unicode fonts use only the low byte of the code.
  if (!(font_flags[font] & FONT_UNICODE)) code &= 0xFF;
  if (font_is_builtin(font))
    paint_builtin_glyph(d, code, x, y);
  else if (runtime_hooks.loaded_font_paint)
    runtime_hooks.loaded_font_paint(d, font, code, x, y);
}

// ---- new line and scrolling --------------------------------------------------------------

static void scroll_window_up(Image *d) {
  // text_top and text_bottom are 1-based, inclusive character rows of the text window.
  int32_t top = d->text_top, bottom = d->text_bottom;
  if (d->is_text) {
    size_t row_bytes = static_cast<size_t>(d->size_x) * 2;
    auto *cells = static_cast<uint8_t *>(d->pixels);
    if (bottom > d->size_y) bottom = d->size_y;
    if (top < 1 || top > bottom) return;
    // Rows top + 1 to bottom move up by one row and the bottom row is filled with spaces in the
    // current colours. In a window of rows 1 to 25, 24 rows move.
    std::memmove(cells + (top - 1) * row_bytes, cells + top * row_bytes,
                 (bottom - top) * row_bytes);
    uint8_t attr = text_attribute(d->fore_colour, d->back_colour);
    uint8_t *last = cells + (bottom - 1) * row_bytes;
    for (int32_t i = 0; i < d->size_x; i++) {
      last[i * 2] = 0x20;
      last[i * 2 + 1] = attr;
    }
    return;
  }
  int32_t fh = font_height[d->font_id];
  // The window in pixel rows: with a font height of 16, rows 2 to 5 span pixel rows 16 to 79.
  int32_t first = (top - 1) * fh, end = bottom * fh;  // pixel rows [first, end)
  if (end > d->size_y) end = d->size_y;
  if (first < 0 || first >= end) return;
  size_t row_bytes = static_cast<size_t>(d->size_x) * d->pixel_bytes;
  auto *pixels = static_cast<uint8_t *>(d->pixels);
  // A window one glyph tall, or clipped shorter, has nothing to move; the fill below blanks it.
  if (end - first > fh)
    std::memmove(pixels + first * row_bytes, pixels + (first + fh) * row_bytes,
                 (end - first - fh) * row_bytes);
  // The start of the blank band is clamped to the top of the window when the clipped window is
  // shorter than one glyph.
  int32_t fill_from = end - fh < first ? first : end - fh;
  image_fill_plain(d, 0, fill_from, d->size_x - 1, end - 1, d->back_colour);
}

void screen_newline() {
  Image *d = dest_image;
  if (!d) return;
  d->cur_row++;
  d->cur_col = 1;
  // The hook hears of every new line, including one that will scroll.
  if (runtime_hooks.text_page_event) runtime_hooks.text_page_event(d, TEXT_EVENT_NEW_LINE);
  if (d->cur_row <= d->text_bottom) return;
  // A window-full hook that returns true stops the scroll and leaves cur_row one past text_bottom.
  if (runtime_hooks.text_window_full && runtime_hooks.text_window_full(d)) return;
  scroll_window_up(d);
  d->cur_row = d->text_bottom;
}

// ---- PRINT -------------------------------------------------------------------------------

static int32_t last_column(const Image *d) {
  // For variable-width images this is the pixel width, matching cur_col, which counts pixels
  // there.
  if (d->is_text) return d->size_x;
  int32_t w = font_width[d->font_id];
  return w ? d->size_x / w : d->size_x;
}

// One printable character at the cursor, then the wrap test. Returns true when the wrap
// test started a new line.
static bool print_one(Image *d, uint32_t code, bool last, bool newline) {
  if (runtime_hooks.text_page_event) runtime_hooks.text_page_event(d, TEXT_EVENT_CHAR);
  // w is the cell width used by the wrap test below. The variable-width branch resets it to 1, so
  // the test then compares pixel positions.
  int32_t w = d->is_text ? 1 : font_width[d->font_id];
  if (!d->is_text && w == 0) {
    int32_t advance = char_advance(code);
    // The character covers x = cur_col - 1 to x + advance - 1; it needs a new line only
    // when that passes the right edge (the same rule as the fit check).
    if (d->cur_col - 1 + advance > d->size_x) screen_newline();
    // For variable-width fonts the cursor advances by the character's own pixel width.
    screen_put_char(code);
    d->cur_col = static_cast<int16_t>(d->cur_col + advance);
    w = 1;
  } else {
    screen_put_char(code);
    d->cur_col++;
  }
  // The test asks whether another character fits. For example, on a 320-pixel-wide image with an
  // 8-pixel font, cur_col 40 gives 312 <= 312 and stays on the line, while cur_col 41 gives 320 >
  // 312 and wraps.
  if (d->is_text ? d->cur_col <= d->size_x : (d->cur_col - 1) * w <= d->size_x - w) return false;
  // The last character of a PRINT with no new line does not wrap yet. The cursor is held at the
  // last column with wrap_pending set, and print_bytes starts the new line before the next output.
  // This way a PRINT ending in a semicolon at the margin does not scroll early.
  if (newline || !last) {
    screen_newline();
    return true;
  }
  d->cur_col = static_cast<int16_t>(last_column(d));
  d->wrap_pending = 1;
  return false;
}

// Tab (code 9). Returns true when it ended in a new line.
static bool print_tab(Image *d, bool last, bool newline) {
  if (variable_width(d)) {
    int32_t fh = font_height[d->font_id];
    int32_t x = d->cur_col - 1;
    // Variable-width tabs stop every 64 pixels. From x = 70 the stop is 128, and pixels 70 to 127
    // of the glyph row are filled with the background colour.
    int32_t stop = (x / 64 + 1) * 64;
    int32_t y = (d->cur_row - 1) * fh;
    if (stop < d->size_x) {
      image_fill_plain(d, x, y, stop - 1, y + fh - 1, d->back_colour);
      d->cur_col = static_cast<int16_t>(stop + 1);  // the next character starts at x = stop
      return false;
    }
    image_fill_plain(d, x, y, d->size_x - 1, y + fh - 1, d->back_colour);
    screen_newline();
    return true;
  }
  bool done = false;
  int32_t columns = last_column(d);
  for (;;) {
    int32_t column = d->cur_col;
    // A line shorter than eight columns has no stop: the tab runs to its end.
    bool final_space = column % 8 == 0 || (columns < 8 && column >= columns);
    // Spaces run until the one printed at a column divisible by 8, so from column 3 spaces fill
    // columns 3 to 8 and the cursor ends at 9. Only that final space is passed as last, so an
    // earlier space reaching the margin wraps at once.
    done = print_one(d, ' ', last && final_space, newline);
    if (final_space) break;
    // A cursor held at the margin ends the tab, leaving the new line to the next output.
    if (d->wrap_pending) break;
  }
  return done;
}

// A console image keeps its cursor column as the bytes go out, for the print zones.
static void console_column_advance(Image *d, const uint8_t *data, int32_t n, int32_t newline) {
  for (int32_t i = 0; i < n; ++i) {
    // A new-line or carriage-return byte resets the column. Counting stops at INT16_MAX because
    // the cursor column is 16-bit.
    if (data[i] == '\n' || data[i] == '\r')
      d->cur_col = 1;
    else if (d->cur_col < INT16_MAX)
      d->cur_col++;
  }
  if (newline) d->cur_col = 1;
}

static void print_bytes(const uint8_t *data, int32_t length, int32_t newline) {
  Image *d = dest_image;
  if (!d) return;
  if (d->is_console) {
    int32_t n = 0;
    while (n < length && data[n]) n++;
    std::fwrite(data, 1, n, stdout);
    console_column_advance(d, data, n, newline);
    if (newline) {
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
    if (!control_chars_off)  // the bell rings for a console as for the screen
      for (int32_t i = 0; i < n; i++)
        if (data[i] == 7 && runtime_hooks.ring_bell) runtime_hooks.ring_bell();
    return;
  }
  // A held cursor takes its new line before any output. An empty PRINT that ends the line only
  // clears the flag, so the line end is not doubled.
  if (d->wrap_pending) {
    if (length > 0) {
      d->wrap_pending = 0;
      screen_newline();
    } else if (newline) {
      d->wrap_pending = 0;
    }
  }
  bool unicode = font_flags[d->font_id] & FONT_UNICODE;
  bool newline_done = false;
  int32_t i = 0;
  while (i < length) {
    uint32_t code;
    if (unicode) {
      // A trailing partial Unicode character of fewer than 4 bytes is dropped.
      if (length - i < 4) break;
      code = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
             (static_cast<uint32_t>(data[i + 3]) << 24);
      i += 4;
    } else {
      code = data[i++];
    }
    // last marks the string's final character, which may hold the cursor at the margin.
    bool last = unicode ? length - i < 4 : i >= length;
    newline_done = false;
    if (!control_chars_off && !painting_key_line) {
      switch (code) {
        case 7:
          if (runtime_hooks.ring_bell) runtime_hooks.ring_bell();
          continue;
        // newline_done stays false after codes 10 and 13, so a string ending in one of them still
        // gets its own trailing new line.
        case 9: newline_done = print_tab(d, last, newline); continue;
        case 10:
        case 13: screen_newline(); continue;
        // Code 11 moves the cursor to column 1 of the window's top row without clearing anything.
        case 11:
          d->cur_col = 1;
          d->cur_row = d->text_top;
          continue;
        // A form-feed hook that returns true takes the place of clearing the screen.
        case 12:
          if (!runtime_hooks.text_page_event ||
              !runtime_hooks.text_page_event(d, TEXT_EVENT_FORM_FEED))
            rt_cls(0, 0, 0);
          continue;
        // Code 28 moves right and wraps to the next row. It does nothing at the last column of the
        // bottom window row or below.
        case 28: {
          int32_t lc = last_column(d);
          if (d->cur_row >= d->text_bottom && d->cur_col >= lc) continue;
          d->cur_col++;
          if (d->cur_col > lc) {
            d->cur_col = 1;
            d->cur_row++;
          }
          continue;
        }
        // Code 29 moves left, wrapping to the end of the row above, except at column 1 of the
        // window's top row.
        case 29:
          if ((d->cur_row != d->text_top && d->cur_row <= d->text_bottom) || d->cur_col != 1) {
            d->cur_col--;
            if (d->cur_col < 1) {
              d->cur_col = static_cast<int16_t>(last_column(d));
              d->cur_row--;
            }
          }
          continue;
        // Codes 30 and 31 move up or down one row but never leave the window.
        case 30:
          if (d->text_top < d->cur_row && d->cur_row <= d->text_bottom) d->cur_row--;
          continue;
        case 31:
          if (d->text_top <= d->cur_row && d->cur_row < d->text_bottom) d->cur_row++;
          continue;
        default: break;
      }
    }
    newline_done = print_one(d, code, last, newline);
  }
  // The closing new line is skipped when the last character's wrap already made one.
  if (newline && !newline_done) screen_newline();
}

void rt_print(BasicString *text, int32_t newline) {
  if (rt_error_pending()) return;
  if (!text) return;
  print_bytes(text->data, text->length, newline);
}

void rt_print_fit(BasicString *text) {
  if (rt_error_pending() || !text) return;
  Image *d = dest_image;
  // The check is skipped at column 1, where a new line would only leave an empty row, and when the
  // cursor is already held at the margin.
  if (!d || d->is_console || d->wrap_pending || d->cur_col == 1) return;
  if (d->is_text) {
    // For example, at cur_col 75 on an 80-column screen an 8-character item needs columns up to
    // 82, so it starts on a new line.
    if (d->cur_col + text->length - 1 > d->size_x) screen_newline();
    return;
  }
  int32_t w = font_width[d->font_id];
  if ((d->cur_col - 1) * (w ? w : 1) + print_width(text) > d->size_x) screen_newline();
}

void print_next_zone() {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!d) return;
  // The do loop always prints at least one space. From column 3 the spaces reach column 15, the
  // next zone start.
  if (d->is_console) {  // spaces to the next 14-column zone
    do print_bytes(reinterpret_cast<const uint8_t *>(" "), 1, 0);
    while ((d->cur_col - 1) % 14 != 0);
    return;
  }
  // At a held margin, moving to the next zone becomes a new line.
  if (d->wrap_pending) {
    screen_newline();
    d->wrap_pending = 0;
    return;
  }
  if (!variable_width(d)) {
    int32_t columns = last_column(d);
    const uint8_t space = ' ';
    for (;;) {
      print_bytes(&space, 1, 0);
      int32_t c = d->cur_col;
      // A zone start ends the loop only if at least 14 columns remain. With 80 columns the zones
      // begin at 15, 29, 43 and 57, while 71 fails 71 <= 67, so from column 58 on the spaces run
      // to the last column.
      if (c == 1 || ((c - 1) % 14 == 0 && c <= columns - 13) || c >= columns) break;
    }
    return;
  }
  int32_t fh = font_height[d->font_id];
  int32_t x = d->cur_col - 1;
  // Variable-width zones are 112 pixels apart; the gap is filled with the background colour, as
  // for tabs.
  int32_t zone = (x / 112 + 1) * 112;
  int32_t y = (d->cur_row - 1) * fh;
  if (zone >= d->size_x) {
    image_fill_plain(d, x, y, d->size_x - 1, y + fh - 1, d->back_colour);
    screen_newline();
  } else {
    image_fill_plain(d, x, y, zone - 1, y + fh - 1, d->back_colour);
    d->cur_col = static_cast<int16_t>(zone + 1);  // the next character starts at x = zone
  }
}

// ---- TAB and SPC -------------------------------------------------------------------------

static BasicString *blank_run(bool carriage_return, int32_t spaces) {
  // Negative counts become zero. The optional leading byte is 13, which print_bytes turns into a
  // new line.
  if (spaces < 0) spaces = 0;
  int32_t length = spaces + (carriage_return ? 1 : 0);
  BasicString *s = bstr_new(static_cast<uint32_t>(length), 1);
  // A null result from bstr_new is returned as it is.
  if (!s) return s;
  int32_t at = 0;
  if (carriage_return) s->data[at++] = 13;
  std::memset(s->data + at, ' ', spaces);
  return s;
}

// Line width in units and the unit in pixels (1 for cells and fixed-width columns).
static void line_units(const Image *d, int32_t *width, int32_t *unit) {
  *unit = 1;
  *width = last_column(d);
  // For variable-width fonts the width is in pixels and the unit is the advance of one space, so
  // counts become whole spaces.
  if (variable_width(d)) {
    *width = d->size_x;
    *unit = char_advance(' ');
    if (*unit < 1) *unit = 1;
  }
  if (*width < 1) *width = 1;  // an image narrower than one character
}

// TAB and SPC take a 16-bit count; a larger one raises error 7.
static bool blank_count_valid(int32_t n) {
  if (n >= -32768 && n <= 32767) return true;
  // A rejected count, like an error already pending, still yields a new empty string from the
  // callers.
  rt_error(ERR_OUT_OF_MEMORY);
  return false;
}

BasicString *rt_tab(int32_t n) {
  if (rt_error_pending() || !blank_count_valid(n)) return bstr_new(0, 1);
  const Image *d = dest_image;
  int32_t width, unit;
  line_units(d, &width, &unit);
  // Counts beyond the width wrap around, and zero or below becomes 1. With a width of 80, TAB(85)
  // becomes 5 and TAB(160) becomes 0 and then 1.
  if (n > width) n %= width;
  if (n <= 0) n = 1;
  // A cursor held at the margin stands for the start of the next row (as POS reports).
  int32_t col = d->wrap_pending ? 1 : d->cur_col;
  // A target left of the cursor gives a carriage return and then spaces on the next line: TAB(10)
  // gives 13 followed by 9 spaces. Otherwise the gap is filled with spaces, so column 4 to 10
  // takes 6 spaces, rounded up to whole units for variable fonts.
  if (n < col) return blank_run(true, (n + unit - 1) / unit - 1);
  return blank_run(false, (n - col + unit - 1) / unit);
}

BasicString *rt_spc(int32_t n) {
  if (rt_error_pending() || !blank_count_valid(n)) return bstr_new(0, 1);
  const Image *d = dest_image;
  if (n < 0) n = 0;
  int32_t width, unit;
  line_units(d, &width, &unit);
  int32_t rest;
  int32_t col = d->wrap_pending ? 1 : d->cur_col;
  // rest is the room left on the line. A count larger than rest becomes a carriage return plus the
  // overflow: with width 80 at column 75, rest is 6 and SPC(10) gives 13 followed by 4 spaces.
  if (unit == 1 && !variable_width(d)) {
    rest = width - col + 1;
    n %= width;
  } else {
    rest = (d->size_x - col + 1) / unit;
    int32_t per_line = d->size_x / unit;
    n %= per_line > 0 ? per_line : 1;
  }
  if (n > rest) return blank_run(true, n - rest);
  return blank_run(false, n);
}

// The INPUT editor: appends typed characters at the end of the line (and removes them with
// Backspace), echoes them on the destination image, and after every change checks the
// line against the targets; a character that would make it invalid is taken back at once,
// the screen redrawn from the snapshot taken at the call. Each field is stored into its
// target as soon as it is valid, so Enter only has to finish.
#include <cstring>
#include <string>

#include "runtime/base/base.h"
#include "runtime/console/display/display.h"
#include "runtime/console/input/input.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

InputTarget input_targets[INPUT_MAX_TARGETS + 1];

namespace {

struct Editor {
  int32_t count = 0;
  bool line_mode = false;
  std::string text;                        // the accepted line
  int32_t page = 0;                        // the image being edited (the destination at the call)
  int32_t snapshot_a = 0, snapshot_b = 0;  // table indices
  int16_t start_col = 1, start_row = 1;
  uint8_t start_wrap = 0;
  uint8_t cursor_visible_was = 0;
  int32_t autodisplay_was = 1;
  int32_t source_was = 0;
  int32_t tab_blanks = 0;
  bool cursor_drawn = false;
};

bool target_type_valid(const InputTarget &t) {
  if (!t.address) return false;
  uint32_t bits = t.type_bits & INPUT_SIZE_BITS;
  if (t.type_bits & INPUT_STRING) return true;
  if (t.type_bits & INPUT_FLOAT) return bits == 32 || bits == 64 || bits == 256;
  return bits == 8 || bits == 16 || bits == 32 || bits == 64;
}

// Stores a field's value into target n (strings by assignment, numbers by their size).
void target_store(int32_t n, const std::string &field, const InputFieldValue &value) {
  const InputTarget &t = input_targets[n];
  if (t.type_bits & INPUT_STRING) {
    bstr_set(static_cast<BasicString *>(t.address),
             bstr_from_text(field.data(), static_cast<int32_t>(field.size())));
    return;
  }
  uint32_t bits = t.type_bits & INPUT_SIZE_BITS;
  if (t.type_bits & INPUT_FLOAT) {
    if (bits == 32) {
      float v = static_cast<float>(value.real);
      std::memcpy(t.address, &v, sizeof v);
    } else if (bits == 64) {
      double v = static_cast<double>(value.real);
      std::memcpy(t.address, &v, sizeof v);
    } else {
      long double v = value.real;
      std::memcpy(t.address, &v, 10);  // the 80-bit value
    }
    return;
  }
  uint64_t v = value.bits;
  std::memcpy(t.address, &v, bits / 8);  // the low bytes (little-endian)
}

int32_t fixed_length_of(int32_t n) {
  const InputTarget &t = input_targets[n];
  if (!(t.type_bits & INPUT_STRING)) return -1;
  const auto *s = static_cast<const BasicString *>(t.address);
  return s->fixed_length ? s->length : -1;
}

void print_char(uint8_t c) {
  uint32_t mark = bstr_temp_mark();
  rt_print(bstr_from_text(&c, 1), 0);
  bstr_free_temporaries(mark, 0);
}

void select_dest(int32_t index) {
  dest_index = index;
  image_pointers_refresh();
}

// The screen at the call plus the echo of the current line, whatever scrolling or
// wrapping the echo caused: printed into snapshot B (a fresh copy of the screen at the
// call), then copied onto the page with the cursor where the echo left it.
void redraw(Editor &e) {
  rt_pcopy(-e.snapshot_a, -e.snapshot_b);
  select_dest(e.snapshot_b);
  Image &b = image_table[e.snapshot_b];
  b.cur_col = e.start_col;
  b.cur_row = e.start_row;
  b.wrap_pending = e.start_wrap;
  for (char c : e.text) print_char(static_cast<uint8_t>(c));
  select_dest(e.page);
  rt_pcopy(-e.snapshot_b, -e.page);
  const Image &done = image_table[e.snapshot_b];
  Image &page = image_table[e.page];
  page.cur_col = done.cur_col;
  page.cur_row = done.cur_row;
  // The held-margin state goes along: without it the next echo would overwrite the last
  // character of a line filled to its last column.
  page.wrap_pending = done.wrap_pending;
}

// Checks the line; an invalid line loses its last character (and the screen follows)
// until it is valid. The last field of a valid line is stored.
void validate(Editor &e) {
  for (;;) {
    int32_t field = 0;
    std::string field_text;
    InputFieldValue value{};
    const auto *line = reinterpret_cast<const uint8_t *>(e.text.data());
    if (input_line_split(line, static_cast<int32_t>(e.text.size()), e.count, e.line_mode, &field,
                         &field_text) &&
        input_field_check(reinterpret_cast<const uint8_t *>(field_text.data()),
                          static_cast<int32_t>(field_text.size()), input_targets[field].type_bits,
                          fixed_length_of(field), &value)) {
      target_store(field, field_text, value);
      return;
    }
    if (e.text.empty()) return;
    e.text.pop_back();
    redraw(e);
  }
}

// ---- the graphics cursor ------------------------------------------------------------------

// Exclusive-or of the foreground colour over a block at the text cursor, clipped to the
// image: a font-sized block, or a 1-pixel bar for loaded fonts and the 256-colour and
// 32-bit modes.
void cursor_xor(Editor &e) {
  Image &im = image_table[e.page];
  int32_t font = im.font_id;
  int64_t fw = font_width[font], fh = font_height[font];
  bool bar = fw == 0 || font >= 32 || im.mode == 256 || im.mode == 32;
  int64_t x0 = (fw ? fw : 1) * (im.cur_col - 1), y0 = fh * (im.cur_row - 1);
  int64_t x1 = x0 + (bar ? 1 : fw), y1 = y0 + fh;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > im.size_x) x1 = im.size_x;
  if (y1 > im.size_y) y1 = im.size_y;
  uint8_t blend_off = im.blend_off;
  im.blend_off = 1;
  for (int64_t y = y0; y < y1; y++)
    for (int64_t x = x0; x < x1; x++) {
      auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
      image_pixel_put(&im, px, py, image_pixel_get(&im, px, py) ^ im.fore_colour);
    }
  im.blend_off = blend_off;
}

// Shows or hides the graphics cursor (text pages use the display's own cursor). Loaded
// fonts and the 256-colour and 32-bit modes blink it: 512 ms on, 512 ms off.
void cursor_show(Editor &e, bool wanted) {
  const Image &im = image_table[e.page];
  if (im.is_text) return;
  if (wanted && (im.font_id >= 32 || im.mode == 256 || im.mode == 32) && (clock_ms() & 512))
    wanted = false;
  if (wanted != e.cursor_drawn) {
    cursor_xor(e);
    e.cursor_drawn = wanted;
  }
}

// ---- the call ------------------------------------------------------------------------------

bool editor_start(Editor &e, int32_t count) {
  e.count = count;
  e.page = dest_index;
  e.autodisplay_was = rt_control.autodisplay.load();
  rt_control.autodisplay = 1;
  e.source_was = source_index;
  source_index = dest_index;
  image_pointers_refresh();
  // A copy is -index (index 2 or more); -1 when memory ran out.
  int32_t a = rt_copy_image(-e.page, 1);
  if (a > -2) {
    rt_error(ERR_CRITICAL_INPUT_516);
    return false;
  }
  int32_t b = rt_copy_image(-e.page, 1);
  if (b > -2) {
    rt_error(ERR_CRITICAL_INPUT_517);
    return false;
  }
  e.snapshot_a = -a;
  e.snapshot_b = -b;
  const Image &page = image_table[e.page];
  e.start_col = page.cur_col;
  e.start_row = page.cur_row;
  e.start_wrap = page.wrap_pending;
  const InputTarget &first = input_targets[1];
  e.line_mode = count == 1 && (first.type_bits & INPUT_STRING) && (first.type_bits & INPUT_LINE);
  e.cursor_visible_was = page.cursor_visible;
  image_table[e.page].cursor_visible = 1;
  for (int32_t n = 1; n <= count; n++) {
    const InputTarget &t = input_targets[n];
    if (t.type_bits & INPUT_STRING)
      bstr_set(static_cast<BasicString *>(t.address), blank_string);
    else
      target_store(n, std::string(), InputFieldValue{});
  }
  return true;
}

void editor_finish(Editor &e, int32_t end_line) {
  if (end_line) rt_print(blank_string, 1);
  image_table[e.page].cursor_visible = e.cursor_visible_was;
  rt_free_image(-e.snapshot_a, 1);
  rt_free_image(-e.snapshot_b, 1);
  if (e.autodisplay_was != 1) {
    // Manual frames resume after one last automatic frame; the wait ends on shutdown and
    // is answered while the window is hidden.
    if (mainloop_running.load())
      rt_display_now();
    else
      rt_control.autodisplay = 0;
  }
  source_index = image_handle_valid(e.source_was) ? e.source_was : display_index;
  image_pointers_refresh();
}

}  // namespace

void rt_input(int32_t count, int32_t end_line) {
  if (rt_error_pending()) return;
  if (count < 1 || count > INPUT_MAX_TARGETS || !image_handle_valid(dest_index)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  for (int32_t n = 1; n <= count; n++)
    if (!target_type_valid(input_targets[n])) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
  Editor e;
  if (!editor_start(e, count)) return;
  validate(e);
  for (;;) {
    uint8_t c;
    if (e.tab_blanks > 0) {
      e.tab_blanks--;
      c = ' ';
    } else {
      cursor_show(e, true);
      platform_sleep_ms(10);
      if (rt_control.stop_all.load()) return;  // shutdown: nothing is restored
      uint32_t mark = bstr_temp_mark();
      BasicString *key = rt_inkey();
      bool one = key->length == 1;
      c = one ? key->data[0] : 0;
      bstr_free_temporaries(mark, 0);
      if (!one) continue;  // no key, or an extended key
      cursor_show(e, false);
    }
    if (rt_error_pending()) break;
    switch (c) {
      case 13: editor_finish(e, end_line); return;
      case 8:
        if (!e.text.empty()) {
          e.text.pop_back();
          redraw(e);
          validate(e);
        }
        break;
      case 9: e.tab_blanks = 8 - static_cast<int32_t>(e.text.size() % 8); break;
      case 7: print_char(7); break;
      case 10:
      case 11:
      case 12:
      case 28:
      case 29:
      case 30:
      case 31: break;
      default:
        if (static_cast<int32_t>(e.text.size()) < INPUT_MAX_TEXT) {
          e.text.push_back(static_cast<char>(c));
          print_char(c);
          validate(e);
        }
        break;
    }
  }
  cursor_show(e, false);
  editor_finish(e, end_line);
}

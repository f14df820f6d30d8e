// The CHAIN state file: the screen written by the program that chains, and read back,
// checked as a whole and replayed by the program it starts. All numbers are 32-bit
// little-endian. A file that is short, corrupt or does not fit the screen it describes is
// ignored as a whole; nothing outside a page is ever written.
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/screen/screen.h"

namespace {

enum StateTag : int32_t {
  TAG_HEADER = 512,
  TAG_CLASSIC_MODE = 256,
  TAG_IMAGE_MODE = 257,
  TAG_TEXT_SIZE = 258,
  TAG_FONT = 259,
  TAG_PAGE = 260,
  TAG_PAGES = 261,
  TAG_PALETTE = 262,
  TAG_COMMON = 263,
  TAG_END = 511,
};
constexpr size_t RECORD_BYTES = 176;
constexpr int32_t FOLDER_LIMIT = 4096;
constexpr int32_t PAGE_LIMIT = 64;  // more pages than any mode offers

void put32(std::string *out, uint32_t v) {
  for (int i = 0; i < 4; i++) out->push_back(char((v >> (8 * i)) & 0xFF));
}
template <typename T>
void put_at(uint8_t *block, size_t offset, T v) {
  std::memcpy(block + offset, &v, sizeof v);
}
template <typename T>
T get_at(const uint8_t *block, size_t offset) {
  T v;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

// The page's plain state (cursor, colours, text window, viewport, pens, DRAW state): no
// pointers, sizes, modes or pixel formats.
void record_write(const Image &p, uint8_t *b) {
  std::memset(b, 0, RECORD_BYTES);
  put_at(b, 0, p.fore_colour);
  put_at(b, 4, p.back_colour);
  put_at(b, 8, p.draw_colour);
  put_at(b, 12, p.font_id);
  put_at(b, 16, p.text_top);
  put_at(b, 18, p.text_bottom);
  put_at(b, 20, p.cur_col);
  put_at(b, 22, p.cur_row);
  b[24] = p.cursor_visible;
  b[25] = p.cursor_start;
  b[26] = p.cursor_stop;
  b[27] = p.blend_off;
  put_at(b, 28, p.clear_colour);
  b[32] = p.wrap_pending;
  b[33] = p.text_paint_mode;
  b[34] = p.coord_state;
  const int32_t ints[] = {p.clip_left,   p.clip_top,      p.clip_right,
                          p.clip_bottom, p.clip_origin_x, p.clip_origin_y};
  for (int i = 0; i < 6; i++) put_at(b, 36 + 4 * size_t(i), ints[i]);
  const float floats[] = {p.pen_x,         p.pen_y,         p.world_scale_x, p.world_scale_y,
                          p.world_shift_x, p.world_shift_y, p.world_x1,      p.world_y1,
                          p.world_x2,      p.world_y2};
  for (int i = 0; i < 10; i++) put_at(b, 60 + 4 * size_t(i), floats[i]);
  put_at(b, 100, p.turtle_angle);
  put_at(b, 108, p.turtle_scale);
}

// Fills `to` (a copy of the live page) from the block; false when a field does not fit it.
bool record_read(const uint8_t *b, Image *to) {
  Image r = *to;
  r.fore_colour = get_at<uint32_t>(b, 0);
  r.back_colour = get_at<uint32_t>(b, 4);
  r.draw_colour = get_at<uint32_t>(b, 8);
  int32_t font = get_at<int32_t>(b, 12);
  if (font <= 31) {
    if (!font_is_builtin(font)) return false;
    r.font_id = font;
  }
  r.text_top = get_at<int16_t>(b, 16);
  r.text_bottom = get_at<int16_t>(b, 18);
  r.cur_col = get_at<int16_t>(b, 20);
  r.cur_row = get_at<int16_t>(b, 22);
  r.cursor_visible = b[24] ? 1 : 0;
  r.cursor_start = b[25];
  r.cursor_stop = b[26];
  r.blend_off = b[27] ? 1 : 0;
  r.clear_colour = get_at<int32_t>(b, 28);
  r.wrap_pending = b[32];
  r.text_paint_mode = b[33];
  r.coord_state = b[34];
  int32_t *ints[] = {&r.clip_left,   &r.clip_top,      &r.clip_right,
                     &r.clip_bottom, &r.clip_origin_x, &r.clip_origin_y};
  for (int i = 0; i < 6; i++) *ints[i] = get_at<int32_t>(b, 36 + 4 * size_t(i));
  float *floats[] = {&r.pen_x,         &r.pen_y,         &r.world_scale_x, &r.world_scale_y,
                     &r.world_shift_x, &r.world_shift_y, &r.world_x1,      &r.world_y1,
                     &r.world_x2,      &r.world_y2};
  for (int i = 0; i < 10; i++) {
    *floats[i] = get_at<float>(b, 60 + 4 * size_t(i));
    if (!std::isfinite(*floats[i])) return false;
  }
  r.turtle_angle = get_at<double>(b, 100);
  r.turtle_scale = get_at<double>(b, 108);
  if (!std::isfinite(r.turtle_angle) || !std::isfinite(r.turtle_scale)) return false;

  uint32_t mask = r.pixel_bits >= 32 ? 0xFFFFFFFFu : r.colour_mask;
  int32_t columns = image_columns(&r), rows = image_rows(&r);
  bool colours_fit =
      (r.fore_colour & ~mask) == 0 && (r.back_colour & ~mask) == 0 && (r.draw_colour & ~mask) == 0;
  bool text_fits = r.text_top >= 1 && r.text_top <= r.text_bottom && r.text_bottom <= rows &&
                   r.cur_row >= 1 && r.cur_row <= rows && r.cur_col >= 1 && r.cur_col <= columns;
  bool flags_fit = r.cursor_start <= 31 && r.cursor_stop <= 31 && r.wrap_pending <= 2 &&
                   r.text_paint_mode <= 3 && r.coord_state <= 2 && r.clear_colour >= -1;
  bool view_fits =
      r.is_text || (r.clip_left >= 0 && r.clip_left <= r.clip_right && r.clip_right < r.size_x &&
                    r.clip_top >= 0 && r.clip_top <= r.clip_bottom && r.clip_bottom < r.size_y &&
                    std::abs(r.clip_origin_x) <= 65535 && std::abs(r.clip_origin_y) <= 65535);
  if (!(colours_fit && text_fits && flags_fit && view_fits)) return false;
  *to = r;
  return true;
}

int32_t page_number_of(int32_t index) {
  for (int32_t p = 0; p < page_count; p++)
    if (page_list[p] == index) return p;
  return 0;
}

bool classic_mode(int32_t mode) {
  return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13);
}
bool classic_or_image_mode(int32_t mode) { return classic_mode(mode) || mode == 32 || mode == 256; }

// What a parsed file asks for, before anything changes.
struct PageState {
  int32_t number, width, height, pixel_bytes;
  const uint8_t *pixels;
  const uint8_t *record;
};
struct ScreenState {
  int32_t kind = 0;  // TAG_CLASSIC_MODE or TAG_IMAGE_MODE
  int32_t mode = 0, width = 0, height = 0;
  int32_t text_columns = 0, text_rows = 0;
  int32_t font = -1;
  std::vector<PageState> pages;
  int32_t active = -1, visible = -1;
  const uint8_t *palette = nullptr;
  const uint8_t *common = nullptr;  // the COMMON values, as chain_common_block wrote them
  size_t common_length = 0;
};

struct Reader {
  const uint8_t *at, *end;
  bool take(int32_t *v) {
    if (end - at < 4) return false;
    uint32_t u =
        uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    *v = int32_t(u);
    at += 4;
    return true;
  }
  const uint8_t *skip(size_t n) {
    if (size_t(end - at) < n) return nullptr;
    const uint8_t *p = at;
    at += n;
    return p;
  }
};

// Every page the file fills must exist in it (page 0, the active and the visible page are
// always written), so nothing is made that the file does not hold; and every page's record
// must fit a page of the shape the screen will have.
bool pages_fit(const ScreenState &s) {
  auto has_page = [&](int32_t n) {
    for (const PageState &p : s.pages)
      if (p.number == n) return true;
    return false;
  };
  if (!has_page(0) || (s.active >= 0 && (!has_page(s.active) || !has_page(s.visible))))
    return false;
  const ScreenModeInfo *info = screen_mode_info(s.mode);
  if (!info) return false;
  Image shape{};
  shape.is_text = s.kind == TAG_CLASSIC_MODE && s.mode == 0;
  shape.size_x = uint16_t(s.width);
  shape.size_y = uint16_t(s.height);
  shape.pixel_bits = uint8_t(info->pixel_bits);
  shape.colour_mask = info->pixel_bits >= 32 ? 0xFFFFFFFFu : (1u << info->pixel_bits) - 1;
  shape.font_id = s.font >= 0 ? s.font : info->font;
  for (const PageState &p : s.pages) {
    Image check = shape;
    if (!record_read(p.record, &check)) return false;
  }
  return true;
}

bool parse(const uint8_t *bytes, size_t length, std::string *folder, ScreenState *s) {
  Reader r{bytes, bytes + length};
  int32_t v, n;
  if (!r.take(&v) || v != TAG_HEADER || !r.take(&n) || n < 0 || n > FOLDER_LIMIT) return false;
  const uint8_t *name = r.skip(size_t(n));
  if (name == nullptr || std::memchr(name, 0, size_t(n)) != nullptr) return false;
  folder->assign(reinterpret_cast<const char *>(name), size_t(n));
  for (;;) {
    if (!r.take(&v)) return false;
    if (v == TAG_END) break;
    switch (v) {
      case TAG_CLASSIC_MODE:
        if (s->kind || !r.take(&s->mode) || !classic_mode(s->mode)) return false;
        s->kind = v;
        if (s->mode == 0) {
          if (!r.take(&v) || v != TAG_TEXT_SIZE || !r.take(&s->text_columns) ||
              !r.take(&s->text_rows))
            return false;
          if ((s->text_columns != 40 && s->text_columns != 80) ||
              (s->text_rows != 25 && s->text_rows != 43 && s->text_rows != 50))
            return false;
          s->width = s->text_columns;
          s->height = s->text_rows;
        } else {
          const ScreenModeInfo *info = screen_mode_info(s->mode);
          if (!info) return false;
          s->width = info->width;
          s->height = info->height;
        }
        break;
      case TAG_IMAGE_MODE:
        if (s->kind || !r.take(&s->mode) || !r.take(&s->width) || !r.take(&s->height)) return false;
        if (s->mode == 0 || !classic_or_image_mode(s->mode) || s->width < 1 || s->height < 1 ||
            s->width > 65535 || s->height > 65535)
          return false;
        s->kind = v;
        break;
      case TAG_FONT:
        if (!r.take(&s->font) || !font_is_builtin(s->font)) return false;
        break;
      case TAG_PAGE: {
        PageState p;
        int32_t count;
        if (!s->kind || s->pages.size() >= size_t(PAGE_LIMIT) || !r.take(&p.number) ||
            !r.take(&p.width) || !r.take(&p.height) || !r.take(&p.pixel_bytes) || !r.take(&count))
          return false;
        int32_t bytes_each = screen_mode_info(s->mode)->pixel_bytes;
        if (p.number < 0 || p.number >= PAGE_LIMIT || p.width != s->width ||
            p.height != s->height || p.pixel_bytes != bytes_each ||
            int64_t(count) != int64_t(p.width) * p.height * p.pixel_bytes)
          return false;
        for (const PageState &q : s->pages)
          if (q.number == p.number) return false;
        p.pixels = r.skip(size_t(count));
        p.record = p.pixels ? r.skip(RECORD_BYTES) : nullptr;
        if (p.record == nullptr) return false;
        s->pages.push_back(p);
        break;
      }
      case TAG_PAGES:
        if (!r.take(&s->active) || !r.take(&s->visible) || s->active < 0 || s->visible < 0 ||
            s->active >= PAGE_LIMIT || s->visible >= PAGE_LIMIT)
          return false;
        break;
      case TAG_PALETTE:
        s->palette = r.skip(256 * 4);
        if (s->palette == nullptr || s->mode == 32) return false;
        break;
      case TAG_COMMON:
        if (s->common || !r.take(&n) || n < 0) return false;
        s->common = r.skip(size_t(n));
        s->common_length = size_t(n);
        if (s->common == nullptr) return false;
        break;
      default: return false;
    }
  }
  if (s->kind == 0 || !r.take(&v) || v != 0 || r.at != r.end) return false;
  return pages_fit(*s);
}

}  // namespace

std::string chain_state_write(const std::string &folder) {
  std::string out;
  put32(&out, TAG_HEADER);
  put32(&out, uint32_t(folder.size()));
  out += folder;
  const Image &screen = image_table[page_list[0]];
  if (!screen_is_user_image && classic_mode(screen.mode)) {
    put32(&out, TAG_CLASSIC_MODE);
    put32(&out, screen.mode);
    if (screen.is_text) {
      put32(&out, TAG_TEXT_SIZE);
      put32(&out, screen.size_x);
      put32(&out, screen.size_y);
    }
  } else {
    put32(&out, TAG_IMAGE_MODE);
    put32(&out, screen.mode);
    put32(&out, screen.size_x);
    put32(&out, screen.size_y);
  }
  if (screen.font_id <= 31) {
    put32(&out, TAG_FONT);
    put32(&out, uint32_t(screen.font_id));
  }
  int32_t active_index = page_list[active_page_no < page_count ? active_page_no : 0];
  for (int pass = 0; pass < 2; pass++)  // the active page last
    for (int32_t p = 0; p < page_count && p < PAGE_LIMIT; p++) {
      int32_t index = page_list[p];
      if (!index || (index == active_index) != (pass == 1)) continue;
      const Image &page = image_table[index];
      uint32_t count = uint32_t(page.size_x) * page.size_y * page.pixel_bytes;
      put32(&out, TAG_PAGE);
      put32(&out, uint32_t(p));
      put32(&out, page.size_x);
      put32(&out, page.size_y);
      put32(&out, page.pixel_bytes);
      put32(&out, count);
      out.append(static_cast<const char *>(page.pixels), count);
      uint8_t block[RECORD_BYTES];
      record_write(page, block);
      out.append(reinterpret_cast<const char *>(block), RECORD_BYTES);
    }
  put32(&out, TAG_PAGES);
  put32(&out, uint32_t(active_page_no));
  put32(&out, uint32_t(page_number_of(display_index)));
  if (screen.pixel_bits < 32 && screen.palette) {
    put32(&out, TAG_PALETTE);
    for (int i = 0; i < 256; i++) put32(&out, screen.palette[i]);
  }
  const std::string common = chain_common_block();
  if (!common.empty()) {
    put32(&out, TAG_COMMON);
    put32(&out, uint32_t(common.size()));
    out += common;
  }
  put32(&out, TAG_END);
  put32(&out, 0);
  return out;
}

bool chain_state_apply(const uint8_t *bytes, size_t length, std::string *folder) {
  ScreenState s;
  if (rt_error_pending() || !parse(bytes, length, folder, &s)) return false;
  if (s.kind == TAG_CLASSIC_MODE) {
    if (s.mode != 0) rt_screen(s.mode, 0, 0, 0, 0, PASSED_1);
    if (s.mode == 0) rt_width(0, s.text_columns, s.text_rows, 3);
  } else {
    int32_t handle = rt_new_image(s.width, s.height, s.mode, 1);
    if (handle < -1) rt_screen(handle, 0, 0, 0, 0, PASSED_1);
  }
  if (s.font >= 0) rt_set_font(s.font, 0, 0);
  for (const PageState &p : s.pages) {
    if (rt_error_pending()) break;
    int32_t index = page_ensure(p.number);
    if (!index) break;
    Image &page = image_table[index];
    // Only a page of exactly the stored shape is filled.
    if (page.size_x != p.width || page.size_y != p.height || page.pixel_bytes != p.pixel_bytes)
      continue;
    Image record = page;
    if (!record_read(p.record, &record)) continue;
    std::memcpy(page.pixels, p.pixels, size_t(p.width) * p.height * p.pixel_bytes);
    page = record;
  }
  if (s.active >= 0 && !rt_error_pending())
    rt_screen(0, 0, s.active, s.visible, 0, PASSED_3 | PASSED_4);
  if (s.palette && !rt_error_pending())
    for (int32_t p = 0; p < page_count; p++) {
      int32_t index = page_list[p];
      if (!index || !image_table[index].palette) continue;
      for (int i = 0; i < 256; i++)
        image_table[index].palette[i] = get_at<uint32_t>(s.palette, 4 * size_t(i));
    }
  image_pointers_refresh();
  chain_common_receive(s.common, s.common_length);
  return !rt_error_pending();
}

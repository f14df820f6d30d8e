// The loaded fonts: _LOADFONT and _FREEFONT over the font tables (ids 32 and up), the
// tables' growth while the composer may read them, and the cell tables that let text pages
// show a loaded MONOSPACE font.
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/fonts/fonts.h"

// Pointer array grown with the other font tables in tables_grow; fonts_startup allocates it when
// it is still null.
const uint8_t **font_cells = nullptr;

namespace {

// tables_grow raises this by 16 at a time, and fonts_startup raises it to at least last_font_id +
// 1.
int32_t table_capacity = 0;  // entries allocated in each font table

// Cell tables larger than this are not made (a text page in such a font could not be
// composed anyway).
constexpr int64_t CELL_TABLE_LIMIT = int64_t(64) << 20;

// Makes room for id last_font_id + 1. The tables are replaced while the composer is
// paused: it reads the heights and widths of the shown page's font.
bool tables_grow() {
  // With capacity 48, last_font_id 46 needs no growth (47 < 48), while last_font_id 47 grows the
  // tables to 64 entries.
  if (last_font_id + 1 < table_capacity) return true;
  int32_t capacity = table_capacity + 16;
  auto *height = static_cast<int32_t *>(std::calloc(size_t(capacity), sizeof(int32_t)));
  auto *width = static_cast<int32_t *>(std::calloc(size_t(capacity), sizeof(int32_t)));
  auto *flags = static_cast<int32_t *>(std::calloc(size_t(capacity), sizeof(int32_t)));
  auto *face = static_cast<void **>(std::calloc(size_t(capacity), sizeof(void *)));
  auto *cells = static_cast<const uint8_t **>(std::calloc(size_t(capacity), sizeof(void *)));
  // All five arrays are allocated before any is installed, so on any failure the old tables stay
  // in place and every load keeps working as before.
  if (!height || !width || !flags || !face || !cells) {
    std::free(height);
    std::free(width);
    std::free(flags);
    std::free(face);
    std::free(cells);
    return false;
  }
  size_t n = size_t(table_capacity);
  std::memcpy(height, font_height, n * sizeof(int32_t));
  std::memcpy(width, font_width, n * sizeof(int32_t));
  std::memcpy(flags, font_flags, n * sizeof(int32_t));
  std::memcpy(face, font_face, n * sizeof(void *));
  std::memcpy(cells, font_cells, n * sizeof(void *));
  int32_t *old_height = font_height, *old_width = font_width, *old_flags = font_flags;
  void **old_face = font_face;
  const uint8_t **old_cells = font_cells;
  // The five pointers and the capacity change together inside the pause, so the composer never
  // reads a mix of old and new arrays; the old ones are freed only after it resumes.
  int32_t paused = display_pause_begin();
  font_height = height;
  font_width = width;
  font_flags = flags;
  font_face = face;
  font_cells = cells;
  table_capacity = capacity;
  display_pause_end(paused);
  std::free(old_height);
  std::free(old_width);
  std::free(old_flags);
  std::free(old_face);
  std::free(old_cells);
  return true;
}

// The option bits of an options string, or -1 (error 5) for an unknown or repeated name.
int32_t options_parse(const BasicString *options) {
  static const char *const NAMES[6] = {"BOLD",      "ITALIC",    "UNDERLINE",
                                       "DONTBLEND", "MONOSPACE", "UNICODE"};
  int32_t bits = 0;
  int32_t start = 0;
  const int32_t length = options->length;
  // Using <= parses the field after a trailing comma; an empty field matches no name, so "BOLD,"
  // gives -1, while " bold , italic " gives bits 1 | 2 = 3.
  while (start <= length) {
    int32_t end = start;
    while (end < length && options->data[end] != ',') end++;
    int32_t a = start, b = end;
    while (a < b && (options->data[a] == ' ' || options->data[a] == '\t')) a++;
    while (b > a && (options->data[b - 1] == ' ' || options->data[b - 1] == '\t')) b--;
    int32_t found = -1;
    for (int32_t n = 0; n < 6 && found < 0; n++) {
      size_t name_length = std::strlen(NAMES[n]);
      if (size_t(b - a) != name_length) continue;
      bool same = true;
      for (size_t i = 0; i < name_length && same; i++) {
        uint8_t c = options->data[a + int32_t(i)];
        // ASCII lower case is folded to upper case, so names match in any case.
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        same = c == uint8_t(NAMES[n][i]);
      }
      if (same) found = n;
    }
    // Bit n of the result stands for NAMES[n].
    if (found < 0 || (bits & (1 << found))) return -1;
    bits |= 1 << found;
    start = end + 1;
  }
  return bits;
}

// The face is not freed here; callers free it after clearing. Callers pause the display first
// whenever a cell table exists.
void font_entry_clear(int32_t font) {
  font_face[font] = nullptr;
  font_height[font] = 0;
  font_width[font] = 0;
  font_flags[font] = 0;
  std::free(const_cast<uint8_t *>(font_cells[font]));
  font_cells[font] = nullptr;
}

}  // namespace

FontFace *font_loaded_face(int32_t font) {
  if (font < 32 || font > last_font_id || !font_face) return nullptr;
  return static_cast<FontFace *>(font_face[font]);
}

int32_t font_file_read(BasicString *name, uint8_t **data, int64_t *size) {
  return file_read_whole(name, FONT_FILE_LIMIT, data, size);
}

int32_t rt_load_font(BasicString *name, int32_t height, BasicString *options, int32_t passed) {
  if (rt_error_pending()) return 0;
  // A height of zero or less is an error, while one above 2048 is only a failed load returning -1.
  if (height <= 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (height > 2048) return -1;
  int32_t bits = 0;
  // Options are read only when bit 0 of passed is set; an empty options string means no options.
  if ((passed & 1) && options && options->length > 0) {
    bits = options_parse(options);
    if (bits < 0) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return 0;
    }
  }
  if (!name || name->length <= 0) return -1;
  uint8_t *data;
  int64_t size;
  if (font_file_read(name, &data, &size) != 0) return -1;
  FontFace *face = font_engine_load(data, size, height, bits);  // the engine owns data now
  // No free of data here: the engine has already released it on failure.
  if (!face) return -1;
  // The lowest freed id is reused before the tables grow: with 32 and 33 loaded and 32 freed, the
  // next load gets 32.
  int32_t id = 32;
  while (id <= last_font_id && font_face[id]) id++;
  if (id > last_font_id) {
    if (!tables_grow()) {
      font_engine_free(face);
      return -1;
    }
    // last_font_id moves only once the tables have room for the new id.
    id = ++last_font_id;
  }
  font_height[id] = height;
  font_width[id] = font_engine_width(face);
  font_flags[id] = bits;
  font_cells[id] = nullptr;
  // The face goes in last, since a non-null face is what marks the entry as used.
  font_face[id] = face;
  return id;
}

void rt_free_font(int32_t font) {
  if (rt_error_pending()) return;
  FontFace *face = font_loaded_face(font);
  if (!face) {
    rt_error(ERR_INVALID_HANDLE);
    return;
  }
  // A font still set on any image in use cannot be freed.
  for (int32_t i = 0; i < image_count; i++)
    if (image_table[i].in_use && image_table[i].font_id == font) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
  // No image uses the font; a composer pass that began before its last page changed font
  // is over once the display has paused.
  int32_t paused = font_cells[font] ? display_pause_begin() : 0;
  font_entry_clear(font);
  display_pause_end(paused);
  font_engine_free(face);
}

bool font_cells_prepare(int32_t font) {
  if (font < 32) return true;
  FontFace *face = font_loaded_face(font);
  if (!face) return false;
  if (font_cells[font]) return true;
  const int32_t w = font_width[font], h = font_height[font];
  // A 16 by 32 font needs 16 * 32 * 256 = 131072 bytes; a 256 by 2048 font would need 128 MiB and
  // is refused.
  if (w < 1 || h < 1 || int64_t(w) * h * 256 > CELL_TABLE_LIMIT) return false;
  const size_t cell = size_t(w) * size_t(h);
  // calloc zeroes every cell, so pixels without ink keep coverage 0.
  auto *table = static_cast<uint8_t *>(std::calloc(256, cell));
  if (!table) return false;
  const bool mono = (font_flags[font] & FONT_DONTBLEND) != 0;
  int32_t line_row, line_rows;
  font_engine_underline(face, &line_row, &line_rows);
  for (int32_t c = 0; c < 256; c++) {
    uint8_t *out = table + size_t(c) * cell;
    const FontGlyph *g =
        font_engine_glyph(face, code_page_map[c].load(std::memory_order_relaxed), mono);
    // Ink is clipped to the cell: rows outside 0..h-1 and columns outside 0..w-1 are dropped.
    for (int32_t r = 0; r < g->rows; r++) {
      int32_t y = g->top + r;
      if (y < 0 || y >= h) continue;
      for (int32_t x = 0; x < g->width; x++) {
        int32_t px = g->left + x;
        if (px >= 0 && px < w) out[y * w + px] = g->coverage[r * g->width + x];
      }
    }
    // The underline rows are set to full coverage across the whole cell, over any glyph ink.
    if (font_flags[font] & FONT_UNDERLINE)
      std::memset(out + size_t(line_row) * w, 255, size_t(line_rows) * w);
  }
  // The table is published only once all 256 cells are filled.
  font_cells[font] = table;
  return true;
}

void fonts_startup() {
  if (table_capacity < last_font_id + 1) table_capacity = last_font_id + 1;
  if (!font_cells)
    font_cells = static_cast<const uint8_t **>(std::calloc(size_t(table_capacity), sizeof(void *)));
  // The face is fetched before clearing, because font_entry_clear nulls the entry.
  for (int32_t id = 32; id <= last_font_id; id++) {
    FontFace *face = font_loaded_face(id);
    font_entry_clear(id);
    font_engine_free(face);
  }
}

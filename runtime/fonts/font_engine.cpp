// The font engine over FreeType: faces loaded from memory at a line height, glyphs rendered
// anti-aliased or as one-bit coverage with the option bits (bold, italic, monospace cells)
// and kept in a cache, kerning and the underline. The only file that calls FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "runtime/fonts/fonts.h"

namespace {

// ---- the library, with its memory counted -------------------------------------------------

int64_t engine_bytes = 0;
int32_t engine_faces = 0;

// Each block carries its size in front, so that frees can be counted.
constexpr size_t HEADER = 16;
void *counted_alloc(FT_Memory, long size) {
  auto *p = static_cast<uint8_t *>(std::malloc(HEADER + size_t(size)));
  if (!p) return nullptr;
  std::memcpy(p, &size, sizeof size);
  engine_bytes += size;
  return p + HEADER;
}
void counted_free(FT_Memory, void *block) {
  if (!block) return;
  auto *p = static_cast<uint8_t *>(block) - HEADER;
  long size;
  std::memcpy(&size, p, sizeof size);
  engine_bytes -= size;
  std::free(p);
}
void *counted_realloc(FT_Memory, long old_size, long new_size, void *block) {
  if (!block) return counted_alloc(nullptr, new_size);
  auto *p = static_cast<uint8_t *>(
      std::realloc(static_cast<uint8_t *>(block) - HEADER, HEADER + size_t(new_size)));
  if (!p) return nullptr;
  long stored;
  std::memcpy(&stored, p, sizeof stored);
  engine_bytes += new_size - stored;
  std::memcpy(p, &new_size, sizeof new_size);
  return p + HEADER;
}
FT_MemoryRec_ engine_memory = {nullptr, counted_alloc, counted_free, counted_realloc};
FT_Library library = nullptr;

bool library_ready() {
  if (library) return true;
  if (FT_New_Library(&engine_memory, &library) != 0) {
    library = nullptr;
    return false;
  }
  FT_Add_Default_Modules(library);
  FT_Set_Default_Properties(library);
  return true;
}

// ---- the cache -----------------------------------------------------------------------------

// Code points below this have a direct slot; the rest are looked up in a hash map. It covers
// every character of code page 437 (box drawing and symbols end before U+2700).
constexpr uint32_t DIRECT_CODES = 0x2700;
// Coverage bytes a face may cache; past that the cache starts afresh.
constexpr int64_t CACHE_BYTES = int64_t(32) << 20;
// An ink box is cut to this many line heights (a hostile font cannot ask for gigabytes).
constexpr int32_t WIDTH_LIMIT_LINES = 8;

struct CachedGlyph {
  FontGlyph glyph;
  std::vector<uint8_t> coverage;
};

struct GlyphCache {
  std::vector<int32_t> direct;  // slot + 1 per code point, 0 = not rendered
  std::unordered_map<uint32_t, int32_t> other;
  std::vector<CachedGlyph> glyphs;
  int64_t bytes = 0;
  void clear() {
    direct.assign(DIRECT_CODES, 0);
    other.clear();
    glyphs.clear();
    bytes = 0;
  }
};

}  // namespace

struct FontFace {
  FT_Face ft = nullptr;
  uint8_t *data = nullptr;  // the font file: FreeType reads it while the face lives
  int32_t height = 0;
  int32_t options = 0;
  int32_t baseline = 0;    // rows from the top of the line to the baseline
  int32_t cell_width = 0;  // fixed advance, 0 for a variable width
  bool monospace = false;  // the MONOSPACE option: glyphs centred in fixed cells
  bool kerning = false;
  int32_t underline_row = 0, underline_rows = 1;
  GlyphCache cache[2];  // [0] anti-aliased, [1] mono
};

namespace {

void face_release(FontFace *face) {
  if (face->ft) FT_Done_Face(face->ft);
  std::free(face->data);
  delete face;
}

// Sets the size so that ascender plus descender fill the requested rows; a face with only
// bitmap strikes takes the strike nearest to the height.
bool face_set_height(FT_Face ft, int32_t height) {
  if (FT_IS_SCALABLE(ft)) {
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = FT_Long(height) << 6;
    if (FT_Request_Size(ft, &request) == 0) return true;
    return FT_Set_Pixel_Sizes(ft, 0, FT_UInt(height)) == 0;
  }
  if (ft->num_fixed_sizes <= 0) return false;
  int best = 0;
  for (int i = 1; i < ft->num_fixed_sizes; i++)
    if (std::abs(ft->available_sizes[i].height - height) <
        std::abs(ft->available_sizes[best].height - height))
      best = i;
  return FT_Select_Size(ft, best) == 0;
}

int32_t round26(FT_Pos v) { return int32_t((v + 32) >> 6); }

// Loads a glyph into the slot with the options applied; false when the face refuses it.
bool glyph_load(FontFace *face, FT_UInt index, bool mono) {
  FT_Int32 flags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : 0);
  if (FT_Load_Glyph(face->ft, index, flags) != 0) return false;
  FT_GlyphSlot slot = face->ft->glyph;
  if (face->options & FONT_ITALIC) FT_GlyphSlot_Oblique(slot);
  if (face->options & FONT_BOLD) FT_GlyphSlot_Embolden(slot);
  return true;
}

// The rows the ink of the printable ASCII characters takes above and below the baseline.
void ascii_ink_extent(FontFace *face, int32_t *above, int32_t *below) {
  *above = *below = 0;
  for (FT_ULong c = 33; c < 127; c++) {
    FT_UInt index = FT_Get_Char_Index(face->ft, c);
    if (index == 0 || !glyph_load(face, index, false)) continue;
    FT_GlyphSlot slot = face->ft->glyph;
    int64_t top, bottom;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      if (box.yMax <= box.yMin) continue;
      top = (box.yMax + 63) >> 6;
      bottom = box.yMin >> 6;
    } else {
      if (slot->bitmap.rows == 0) continue;
      top = slot->bitmap_top;
      bottom = int64_t(slot->bitmap_top) - slot->bitmap.rows;
    }
    *above = int32_t(std::clamp<int64_t>(std::max<int64_t>(*above, top), 0, INT32_MAX / 2));
    *below = int32_t(std::clamp<int64_t>(std::max<int64_t>(*below, -bottom), 0, INT32_MAX / 2));
  }
}

// Copies rows [first, first + rows) of an 8-bit or one-bit bitmap into 0..255 coverage.
void coverage_from_bitmap(const FT_Bitmap &bitmap, int32_t first, int32_t rows, int32_t width,
                          uint8_t *out) {
  for (int32_t r = 0; r < rows; r++) {
    const uint8_t *in = bitmap.buffer + int64_t(first + r) * bitmap.pitch;
    uint8_t *line = out + int64_t(r) * width;
    for (int32_t c = 0; c < width; c++) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        line[c] = (in[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
      } else {
        uint32_t levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1;
        line[c] = uint8_t(std::min<uint32_t>(255, in[c] * 255u / levels));
      }
    }
  }
}

// Renders the glyph in the slot into the cache entry, cut to the rows of the line.
void glyph_render(FontFace *face, bool mono, CachedGlyph *entry) {
  FT_GlyphSlot slot = face->ft->glyph;
  FontGlyph &g = entry->glyph;
  const int32_t width_limit = face->height * WIDTH_LIMIT_LINES + 64;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The outline is drawn straight into a bitmap of the visible rows only.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    int64_t x0 = box.xMin >> 6, x1 = (box.xMax + 63) >> 6;
    int64_t y_bottom = box.yMin >> 6, y_top = (box.yMax + 63) >> 6;  // y grows upward
    y_top = std::min<int64_t>(y_top, face->baseline);
    y_bottom = std::max<int64_t>(y_bottom, int64_t(face->baseline) - face->height);
    x1 = std::min<int64_t>(x1, x0 + width_limit);
    if (x1 <= x0 || y_top <= y_bottom) return;
    g.left = int32_t(x0);
    g.top = int32_t(face->baseline - y_top);
    g.width = int32_t(x1 - x0);
    g.rows = int32_t(y_top - y_bottom);
    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.rows = unsigned(g.rows);
    target.width = unsigned(g.width);
    target.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    target.pitch = mono ? (g.width + 7) / 8 : g.width;
    target.num_grays = 256;
    std::vector<uint8_t> bits(size_t(target.pitch) * g.rows, 0);
    target.buffer = bits.data();
    FT_Outline_Translate(&slot->outline, FT_Pos(-x0 * 64), FT_Pos(-y_bottom * 64));
    entry->coverage.assign(size_t(g.width) * g.rows, 0);
    if (FT_Outline_Get_Bitmap(library, &slot->outline, &target) == 0)
      coverage_from_bitmap(target, 0, g.rows, g.width, entry->coverage.data());
    return;
  }
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
  FT_Bitmap converted;
  FT_Bitmap_Init(&converted);
  const FT_Bitmap *bitmap = &slot->bitmap;
  if (bitmap->pixel_mode != FT_PIXEL_MODE_MONO && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
    if (FT_Bitmap_Convert(library, bitmap, &converted, 1) != 0) {
      FT_Bitmap_Done(library, &converted);
      return;
    }
    bitmap = &converted;
  }
  int32_t top = face->baseline - slot->bitmap_top;
  int32_t first = std::max(0, -top);
  int32_t last = std::min<int32_t>(int32_t(bitmap->rows), face->height - top);
  int32_t width = std::min<int32_t>(int32_t(bitmap->width), width_limit);
  if (last > first && width > 0 && bitmap->buffer && bitmap->pitch > 0) {
    g.left = slot->bitmap_left;
    g.top = top + first;
    g.width = width;
    g.rows = last - first;
    entry->coverage.assign(size_t(g.width) * g.rows, 0);
    coverage_from_bitmap(*bitmap, first, g.rows, g.width, entry->coverage.data());
    if (mono)  // a gray strike drawn as one bit: half coverage and up is ink
      for (uint8_t &v : entry->coverage) v = v >= 128 ? 255 : 0;
  }
  FT_Bitmap_Done(library, &converted);
}

// Advance of one glyph index as drawn (with the options), in pixels.
int32_t glyph_advance(FontFace *face, FT_UInt index) {
  if (!glyph_load(face, index, false)) return 0;
  return round26(face->ft->glyph->advance.x);
}

// The fixed cell width: the face's own fixed advance, or for MONOSPACE the widest
// character of code page 437.
int32_t cell_width_of(FontFace *face) {
  if (face->monospace) {
    int32_t widest = 0;
    for (int c = 1; c < 256; c++) {
      FT_UInt index = FT_Get_Char_Index(face->ft, code_page_map[c].load(std::memory_order_relaxed));
      if (index) widest = std::max(widest, glyph_advance(face, index));
    }
    return widest > 0 ? widest : std::max(1, face->height / 2);
  }
  if (!FT_IS_FIXED_WIDTH(face->ft)) return 0;
  FT_UInt index = FT_Get_Char_Index(face->ft, '0');
  int32_t w = glyph_advance(face, index ? index : 0);
  return w > 0 ? w : 0;
}

void underline_place(FontFace *face) {
  FT_Face ft = face->ft;
  int32_t thickness = 1, centre = face->baseline + std::max(1, face->height / 16);
  if (FT_IS_SCALABLE(ft) && ft->underline_thickness > 0) {
    FT_Fixed scale = ft->size->metrics.y_scale;
    thickness = std::max(1, round26(FT_MulFix(ft->underline_thickness, scale)));
    centre = face->baseline - round26(FT_MulFix(ft->underline_position, scale));
  } else {
    thickness = std::max(1, face->height / 16);
  }
  thickness = std::min(thickness, face->height);
  int32_t row = centre - thickness / 2;
  face->underline_row = std::clamp(row, 0, face->height - thickness);
  face->underline_rows = thickness;
}

}  // namespace

FontFace *font_engine_load(uint8_t *data, int64_t size, int32_t height, int32_t options) {
  if (!data || size <= 0 || size > FONT_FILE_LIMIT || height < 1 || height > 2048 ||
      !library_ready()) {
    std::free(data);
    return nullptr;
  }
  auto *face = new FontFace;
  face->data = data;
  face->height = height;
  face->options = options;
  if (FT_New_Memory_Face(library, data, FT_Long(size), 0, &face->ft) != 0) {
    face->ft = nullptr;
    face_release(face);
    return nullptr;
  }
  engine_faces++;
  FT_Face ft = face->ft;
  // Unicode first; a symbol font keeps its own map.
  if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && ft->num_charmaps > 0)
    FT_Set_Charmap(ft, ft->charmaps[0]);
  if (!face_set_height(ft, height) || ft->size == nullptr) {
    font_engine_free(face);
    return nullptr;
  }
  const FT_Size_Metrics &m = ft->size->metrics;
  int32_t ascender = round26(m.ascender), descender = -round26(m.descender);
  int32_t natural = ascender + descender;
  // The line's spare rows (or missing ones) are shared above and below.
  face->baseline = ascender + (natural > 0 ? (height - natural) / 2 : 0);
  if (face->baseline < 1 || face->baseline > height) face->baseline = height * 4 / 5;
  // The rounded metrics can put the baseline a row too low (or high) for the ink the
  // glyphs really have: where the letters' ink fits the line, the baseline moves so that
  // it does, and no descender or ascender row is cut.
  int32_t above = 0, below = 0;
  ascii_ink_extent(face, &above, &below);
  if (above + below <= height) face->baseline = std::clamp(face->baseline, above, height - below);
  face->monospace = (options & FONT_MONOSPACE) != 0;
  face->kerning = !face->monospace && FT_HAS_KERNING(ft);
  face->cache[0].clear();
  face->cache[1].clear();
  underline_place(face);
  face->cell_width = cell_width_of(face);
  // A face that draws nothing at all (no glyph of the digits or letters) is no usable font.
  bool any = false;
  for (const char *probe = "0Aa"; *probe && !any; probe++)
    any = FT_Get_Char_Index(ft, FT_ULong(*probe)) != 0;
  if (!any && ft->num_glyphs < 2) {
    font_engine_free(face);
    return nullptr;
  }
  return face;
}

int32_t font_engine_width(const FontFace *face) { return face ? face->cell_width : 0; }

const FontGlyph *font_engine_glyph(FontFace *face, uint32_t code_point, bool mono) {
  GlyphCache &cache = face->cache[mono ? 1 : 0];
  int32_t *direct = code_point < DIRECT_CODES ? &cache.direct[code_point] : nullptr;
  if (direct && *direct) return &cache.glyphs[*direct - 1].glyph;
  if (!direct) {
    auto found = cache.other.find(code_point);
    if (found != cache.other.end()) return &cache.glyphs[found->second].glyph;
  }
  if (cache.bytes > CACHE_BYTES) {
    cache.clear();
    direct = code_point < DIRECT_CODES ? &cache.direct[code_point] : nullptr;
  }
  CachedGlyph entry{};
  // Code 0 is blank, as in the built-in fonts (not the missing-glyph box).
  FT_UInt index = FT_Get_Char_Index(face->ft, code_point ? code_point : ' ');
  entry.glyph.index = index;
  if (glyph_load(face, index, mono)) {
    entry.glyph.advance = round26(face->ft->glyph->advance.x);
    glyph_render(face, mono, &entry);
  }
  if (face->monospace) {
    // Centred in the fixed cell.
    entry.glyph.left += (face->cell_width - entry.glyph.advance) / 2;
    entry.glyph.advance = face->cell_width;
  } else if (face->cell_width) {
    entry.glyph.advance = face->cell_width;
  }
  cache.bytes += int64_t(entry.coverage.size()) + int64_t(sizeof entry);
  cache.glyphs.push_back(std::move(entry));
  int32_t slot = int32_t(cache.glyphs.size()) - 1;
  if (direct)
    *direct = slot + 1;
  else
    cache.other.emplace(code_point, slot);
  // Moving entries when the table grows keeps each coverage buffer where it is.
  CachedGlyph &stored = cache.glyphs[size_t(slot)];
  stored.glyph.coverage = stored.coverage.data();
  return &stored.glyph;
}

int32_t font_engine_kerning(FontFace *face, uint32_t left, uint32_t right) {
  if (!face->kerning || !left || !right) return 0;
  FT_Vector delta;
  if (FT_Get_Kerning(face->ft, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return round26(delta.x);
}

void font_engine_underline(const FontFace *face, int32_t *row, int32_t *rows) {
  *row = face->underline_row;
  *rows = face->underline_rows;
}

void font_engine_free(FontFace *face) {
  if (!face) return;
  if (face->ft) engine_faces--;
  face_release(face);
}

int64_t font_engine_memory_in_use() { return engine_bytes; }
int32_t font_engine_faces_alive() { return engine_faces; }

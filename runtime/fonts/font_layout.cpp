// Layout of a string in a loaded font: code page 437 bytes or 32-bit code points, glyph
// advances and kerning. Nothing is rasterised in one piece: the painter draws the placed
// glyphs one by one, so a long string at a large height costs no big bitmap.
#include "runtime/fonts/fonts.h"

namespace {

template <class CodeAt>
int64_t layout(FontFace *face, int32_t count, CodeAt code_at, bool mono,
               std::vector<GlyphPlace> *places, int64_t from, int64_t to) {
  if (places) places->clear();
  int64_t pen = 0;
  uint32_t previous = 0;
  for (int32_t i = 0; i < count; i++) {
    uint32_t code = code_at(i);
    const FontGlyph *g = font_engine_glyph(face, code, mono);
    uint32_t index = g->index;
    int32_t left = g->left, width = g->width, advance = g->advance;
    if (i > 0) pen += font_engine_kerning(face, previous, index);
    if (places) {
      // The glyph reaches the columns of its cell and of its ink.
      int64_t first = pen + (left < 0 ? left : 0);
      int64_t end = pen + (left + width > advance ? left + width : advance);
      if (end > from && first < to) places->push_back({code, pen});
    }
    pen += advance;
    previous = index;
  }
  return pen;
}

}  // namespace

int64_t font_engine_render(FontFace *face, const uint8_t *text, int32_t length, bool mono,
                           std::vector<GlyphPlace> *places, int64_t from, int64_t to) {
  if (length < 0) length = 0;
  auto code_at = [text](int32_t i) -> uint32_t {
    return code_page_map[text[i]].load(std::memory_order_relaxed);
  };
  return layout(face, length, code_at, mono, places, from, to);
}

int64_t font_engine_render_wide(FontFace *face, const uint8_t *text, int32_t length, bool mono,
                                std::vector<GlyphPlace> *places, int64_t from, int64_t to) {
  if (length < 0) length = 0;
  auto code_at = [text](int32_t i) -> uint32_t {
    const uint8_t *p = text + int64_t(i) * 4;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
  };
  return layout(face, length / 4, code_at, mono, places, from, to);
}

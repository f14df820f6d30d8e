// Text at pixel positions: _PRINTSTRING with built-in and loaded fonts, _PRINTWIDTH, the
// print mode, and the PRINT engine's painter for loaded fonts. Loaded glyphs are laid out
// with their advances and drawn band by band into the named image, clipped to its viewport.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"

uint32_t colour_mix(uint32_t back, uint32_t fore, uint32_t a) {
  if (a == 0) return back;
  if (a == 255) return fore;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t b = (back >> shift) & 255, f = (fore >> shift) & 255;
    out |= ((b * (255 - a) + f * a + 127) / 255) << shift;
  }
  return out;
}

namespace {

struct TextPaint {
  Image *image;
  FontFace *face;
  bool mono;
  bool underline;
  int32_t height;
  int64_t x, y;                      // top-left corner of the string
  int64_t box_end;                   // x + the string's advance: the background box is [x, box_end)
  int32_t left, top, right, bottom;  // clip rectangle, inclusive
};

// The painted region is covered in bands of rows of at most this many coverage bytes (and
// at least 32 rows), so each glyph is looked up once per band, whatever the string's length.
constexpr int64_t BAND_BYTES = int64_t(4) << 20;
std::vector<uint8_t> band;  // coverage of one band of rows of the painted region
std::vector<GlyphPlace> places;

// Anti-aliased glyphs only where blending can show them: 32-bit images without DONTBLEND.
bool font_draws_mono(const Image *image, int32_t font) {
  return image->pixel_bytes != 4 || (font_flags[font] & FONT_DONTBLEND);
}

uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFFu) | alpha << 24; }

// One row of the band into the image: columns first.. of the region, box columns
// [box0, box1) relative to first.
void paint_row(const TextPaint &p, const uint8_t *cov, int32_t width, int64_t first, int64_t py,
               int64_t box0, int64_t box1) {
  Image *im = p.image;
  const uint32_t fore = im->fore_colour, back = im->back_colour;
  const uint8_t mode = im->text_paint_mode;
  const size_t at = size_t(py) * im->size_x + size_t(first);
  if (im->pixel_bytes == 1) {
    uint8_t *out = static_cast<uint8_t *>(im->pixels) + at;
    const auto f = uint8_t(fore & im->colour_mask), b = uint8_t(back & im->colour_mask);
    for (int32_t c = 0; c < width; c++) {
      if (cov[c] >= 128) {
        if (mode != 2) out[c] = f;
      } else if (mode != 1 && c >= box0 && c < box1) {
        out[c] = b;
      }
    }
    return;
  }
  if (im->pixel_bytes != 4) return;
  const auto x0 = int32_t(first), y = int32_t(py);
  if (p.mono) {
    for (int32_t c = 0; c < width; c++) {
      if (cov[c] >= 128) {
        if (mode != 2) image_pixel_put(im, x0 + c, y, fore);
      } else if (mode != 1 && c >= box0 && c < box1) {
        image_pixel_put(im, x0 + c, y, back);
      }
    }
    return;
  }
  uint32_t *out = static_cast<uint32_t *>(im->pixels) + at;
  const uint32_t fore_alpha = (fore >> 24) + 1, back_alpha = (back >> 24) + 1;
  for (int32_t c = 0; c < width; c++) {
    const uint32_t a = cov[c];
    const bool in_box = c >= box0 && c < box1;
    if (mode == 3 && in_box) {
      out[c] = colour_mix(back, fore, a);
    } else if (mode == 2) {
      if (in_box && a < 255)
        image_pixel_put(im, x0 + c, y, with_alpha(back, back_alpha * (255 - a) >> 8));
    } else if (a) {
      image_pixel_put(im, x0 + c, y, with_alpha(fore, fore_alpha * a >> 8));
    }
  }
}

// Draws the glyphs in `places` (laid out from p.x) band by band.
void paint_places(const TextPaint &p) {
  int64_t first = p.x, end = p.box_end;
  for (const GlyphPlace &place : places) {
    const FontGlyph *g = font_engine_glyph(p.face, place.code, p.mono);
    if (g->width <= 0 || g->rows <= 0) continue;
    first = std::min(first, p.x + place.x + g->left);
    end = std::max(end, p.x + place.x + g->left + g->width);
  }
  first = std::max<int64_t>(first, p.left);
  end = std::min<int64_t>(end, int64_t(p.right) + 1);
  const int64_t row_first = std::max<int64_t>(p.y, p.top);
  const int64_t row_end = std::min<int64_t>(p.y + p.height, int64_t(p.bottom) + 1);
  if (first >= end || row_first >= row_end) return;
  const auto width = int32_t(end - first);
  const int64_t box0 = p.x - first, box1 = p.box_end - first;
  int32_t line_row = 0, line_rows = 0;
  if (p.underline) font_engine_underline(p.face, &line_row, &line_rows);
  const int64_t band_rows = std::max<int64_t>(32, BAND_BYTES / width);
  band.resize(size_t(width) * size_t(std::min(band_rows, row_end - row_first)));
  for (int64_t band_top = row_first; band_top < row_end; band_top += band_rows) {
    const auto rows = int32_t(std::min<int64_t>(band_rows, row_end - band_top));
    const int64_t band_end = band_top + rows;
    std::memset(band.data(), 0, size_t(width) * rows);
    for (const GlyphPlace &place : places) {
      const FontGlyph *g = font_engine_glyph(p.face, place.code, p.mono);
      const int64_t gx = p.x + place.x + g->left, gy = p.y + g->top;
      const int64_t r0 = std::max(gy, band_top), r1 = std::min(gy + g->rows, band_end);
      const int64_t c0 = std::max(gx, first), c1 = std::min(gx + g->width, end);
      for (int64_t r = r0; r < r1; r++) {
        const uint8_t *src = g->coverage + (r - gy) * g->width + (c0 - gx);
        uint8_t *dst = band.data() + (r - band_top) * width + (c0 - first);
        for (int64_t c = 0; c < c1 - c0; c++) dst[c] = std::max(dst[c], src[c]);
      }
    }
    if (line_rows > 0) {
      const int64_t r0 = std::max(p.y + line_row, band_top);
      const int64_t r1 = std::min(p.y + line_row + line_rows, band_end);
      const int64_t c0 = std::max<int64_t>(box0, 0), c1 = std::min<int64_t>(box1, width);
      for (int64_t r = r0; r < r1 && c1 > c0; r++)
        std::memset(band.data() + (r - band_top) * width + c0, 255, size_t(c1 - c0));
    }
    for (int32_t r = 0; r < rows; r++)
      paint_row(p, band.data() + size_t(r) * width, width, first, band_top + r, box0, box1);
  }
}

// Code page 437 byte or 32-bit code, as the PRINT engine hands it over, to a code point.
uint32_t code_point_of(int32_t font, uint32_t code) {
  if (font_flags[font] & FONT_UNICODE) return code;
  return code_page_map[code & 0xFF].load(std::memory_order_relaxed);
}

int32_t print_advance(int32_t font, uint32_t code) {
  FontFace *face = font_loaded_face(font);
  if (!face || !dest_image) return 8;
  return font_engine_glyph(face, code_point_of(font, code), font_draws_mono(dest_image, font))
      ->advance;
}

// PRINT: one character at pixel (x, y), clipped to the image as built-in glyphs are.
void print_glyph(Image *image, int32_t font, uint32_t code, int32_t x, int32_t y) {
  FontFace *face = font_loaded_face(font);
  if (!face) return;
  TextPaint p{};
  p.image = image;
  p.face = face;
  p.mono = font_draws_mono(image, font);
  p.underline = (font_flags[font] & FONT_UNDERLINE) != 0;
  p.height = font_height[font];
  p.x = x;
  p.y = y;
  uint32_t cp = code_point_of(font, code);
  p.box_end = x + font_engine_glyph(face, cp, p.mono)->advance;
  p.left = 0;
  p.top = 0;
  p.right = image->size_x - 1;
  p.bottom = image->size_y - 1;
  places.assign(1, GlyphPlace{cp, 0});
  paint_places(p);
}

// The image a statement names (passed: handle given), or null after an error.
Image *image_named(int32_t handle, bool given) {
  int32_t index = given ? resolve_image(handle) : dest_index;
  if (index < 0) return nullptr;
  if (!image_handle_valid(index)) {
    rt_error(ERR_INVALID_HANDLE);
    return nullptr;
  }
  return &image_table[index];
}

// Float position to a pixel, toward zero; NaN and huge values are held far outside.
int64_t position_of(double v) {
  constexpr double FAR = double(1 << 30);
  if (std::isnan(v)) return int64_t(FAR);
  return int64_t(std::clamp(v, -FAR, FAR));
}

int64_t loaded_width(FontFace *face, int32_t font, const Image *image, const BasicString *text,
                     std::vector<GlyphPlace> *out, int64_t from, int64_t to) {
  bool mono = font_draws_mono(image, font);
  if (font_flags[font] & FONT_UNICODE)
    return font_engine_render_wide(face, text->data, text->length, mono, out, from, to);
  return font_engine_render(face, text->data, text->length, mono, out, from, to);
}

void paint_builtin(Image *im, int64_t x, int64_t y, const BasicString *text, int32_t left,
                   int32_t top, int32_t right, int32_t bottom) {
  const int32_t font = im->font_id, height = font_height[font];
  const uint32_t fore = im->fore_colour, back = im->back_colour;
  const uint8_t mode = im->text_paint_mode;
  int64_t start = x < left ? std::max<int64_t>(0, (left - x) / 8 - 1) : 0;
  for (int64_t i = start; i < text->length; i++) {
    const int64_t cx = x + 8 * i;
    if (cx > right) break;
    if (cx + 8 <= left) continue;
    for (int32_t row = 0; row < height; row++) {
      const int64_t py = y + row;
      if (py < top || py > bottom) continue;
      const uint8_t *bits = builtin_glyph_row(font, text->data[i], row);
      const int32_t c0 = int32_t(std::max<int64_t>(0, left - cx));
      const int32_t c1 = int32_t(std::min<int64_t>(8, int64_t(right) + 1 - cx));
      if (im->pixel_bytes == 1) {
        // Palette images: the bytes directly (the common case).
        uint8_t *out = static_cast<uint8_t *>(im->pixels) + size_t(py) * im->size_x + size_t(cx);
        const auto f = uint8_t(fore & im->colour_mask), b = uint8_t(back & im->colour_mask);
        for (int32_t col = c0; col < c1; col++) {
          if (bits[col]) {
            if (mode != 2) out[col] = f;
          } else if (mode != 1) {
            out[col] = b;
          }
        }
        continue;
      }
      for (int32_t col = c0; col < c1; col++) {
        const auto px = int32_t(cx + col);
        if (bits[col]) {
          if (mode != 2) image_pixel_put(im, px, int32_t(py), fore);
        } else if (mode != 1) {
          image_pixel_put(im, px, int32_t(py), back);
        }
      }
    }
  }
}

}  // namespace

int32_t font_print_advance(int32_t font, uint32_t code) { return print_advance(font, code); }

void font_print_glyph(Image *image, int32_t font, uint32_t code, int32_t x, int32_t y) {
  print_glyph(image, font, code, x, y);
}

int32_t rt_print_width(BasicString *text, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  Image *im = image_named(handle, passed & 1);
  if (!im) return 0;
  if (im->is_text) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (!text || text->length <= 0) return 0;
  if (im->font_id < 32) return int32_t(std::min<int64_t>(int64_t(8) * text->length, INT32_MAX));
  FontFace *face = font_loaded_face(im->font_id);
  if (!face) return 0;
  int64_t width = loaded_width(face, im->font_id, im, text, nullptr, 0, 0);
  return int32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
}

void rt_print_string(float x, float y, BasicString *text, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return;
  Image *im = image_named(handle, passed & 2);
  if (!im) return;
  if (im->is_text) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (!text || text->length <= 0) return;
  double px = x, py = y;
  if (passed & 1) {
    px += im->pen_x;
    py += im->pen_y;
  }
  const int64_t ix = position_of(px), iy = position_of(py);
  im->pen_x = float(ix);
  im->pen_y = float(iy);
  // The viewport, within the image.
  const int32_t left = std::max(0, im->clip_left), top = std::max(0, im->clip_top);
  const int32_t right = std::min(im->size_x - 1, im->clip_right);
  const int32_t bottom = std::min(im->size_y - 1, im->clip_bottom);
  if (left > right || top > bottom) return;
  const int32_t font = im->font_id;
  if (font < 32) {
    paint_builtin(im, ix, iy, text, left, top, right, bottom);
    return;
  }
  FontFace *face = font_loaded_face(font);
  if (!face) return;
  TextPaint p{};
  p.image = im;
  p.face = face;
  p.mono = font_draws_mono(im, font);
  p.underline = (font_flags[font] & FONT_UNDERLINE) != 0;
  p.height = font_height[font];
  p.x = ix;
  p.y = iy;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  if (iy >= int64_t(bottom) + 1 || iy + p.height <= top) return;
  // Only glyphs that can reach the viewport are placed; ink may lie a few cells away.
  const int64_t reach = int64_t(p.height) * 8 + 64;
  p.box_end = ix + loaded_width(face, font, im, text, &places, left - ix - reach,
                                int64_t(right) + 1 - ix + reach);
  paint_places(p);
}

void rt_set_print_mode(int32_t kind, int32_t handle, int32_t passed) {
  if (rt_error_pending()) return;
  Image *im = image_named(handle, passed & 1);
  if (!im) return;
  if (im->is_text && kind != 1) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  switch (kind) {
    case 1: im->text_paint_mode = 3; break;
    case 2: im->text_paint_mode = 1; break;
    case 3: im->text_paint_mode = 2; break;
    default: break;
  }
}

int32_t rt_print_mode(int32_t handle, int32_t passed) {
  if (rt_error_pending()) return 0;
  Image *im = image_named(handle, passed & 1);
  return im ? im->text_paint_mode : 0;
}

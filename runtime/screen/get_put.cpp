// Graphics GET and PUT: a rectangle of pixels into the bytes of a numeric array and back.
// The array holds a 16-bit width field, a 16-bit height field and the rows, packed by the
// image's bits per pixel. Every size is computed in 64 bits, and PUT checks the width and
// height it reads from the array against the array's bytes before it reads a row.
#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

// The width field counts pixels times this factor.
int64_t width_factor(int32_t bits) { return bits == 2 ? 2 : bits == 8 ? 8 : 1; }

// Bytes in one stored row: 1-bit rows hold 8 pixels per byte and 2-bit rows 4, 4-bit rows are four
// bit planes of (width+7)/8 bytes each, 8-bit rows one byte per pixel and any other depth 4 bytes;
// for example width 10 at 4 bits gives planes of 2 bytes and an 8-byte row.
int64_t row_bytes(int32_t bits, int64_t width) {
  switch (bits) {
    case 1: return (width + 7) / 8;
    case 2: return (width + 3) / 4;
    case 4: return 4 * ((width + 7) / 8);
    case 8: return width;
    default: return 4 * width;
  }
}

// The array's bytes from element `index` to its end; false (with an error) when the array
// is missing or the index lies outside it.
bool array_bytes(ArrayDescriptor *array, int32_t index, uint8_t **base, int64_t *bytes) {
  if (!array || !array->elements || array->element_step == 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  // The offset is taken in 64 bits so index minus lower bound cannot wrap; with lower bound 1,
  // index 0 gives offset -1 and error 9.
  int64_t offset = static_cast<int64_t>(index) - array->lower_bound;
  if (offset < 0 || offset >= static_cast<int64_t>(array->element_count)) {
    rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return false;
  }
  *base = array->elements + offset * array->element_step;
  *bytes = (static_cast<int64_t>(array->element_count) - offset) * array->element_step;
  return true;
}

// Reads pixel c back from a row packed by pack, leftmost pixel in the high bits; at 2 bits, c = 10
// is byte 2 shifted right by 2, and at 4 bits bit p of the value comes from plane p.
uint32_t unpack(const uint8_t *row, int32_t bits, int64_t width, int64_t c) {
  switch (bits) {
    case 1: return (row[c >> 3] >> (7 - (c & 7))) & 1u;
    case 2: return (row[c >> 2] >> (6 - 2 * (c & 3))) & 3u;
    case 4: {
      int64_t plane = (width + 7) / 8;
      uint32_t v = 0;
      for (int p = 0; p < 4; p++) v |= ((row[p * plane + (c >> 3)] >> (7 - (c & 7))) & 1u) << p;
      return v;
    }
    case 8: return row[c];
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * c, 4);
      return v;
    }
  }
}

// Stores v into a row that was cleared to zero.
void pack(uint8_t *row, int32_t bits, int64_t width, int64_t c, uint32_t v) {
  // The bit-packed depths OR their bits in, so a row must be zeroed before its pixels are packed;
  // 8-bit and 32-bit pixels are stored outright.
  switch (bits) {
    case 1: row[c >> 3] |= static_cast<uint8_t>((v & 1u) << (7 - (c & 7))); return;
    case 2: row[c >> 2] |= static_cast<uint8_t>((v & 3u) << (6 - 2 * (c & 3))); return;
    case 4: {
      int64_t plane = (width + 7) / 8;
      for (int p = 0; p < 4; p++)
        row[p * plane + (c >> 3)] |= static_cast<uint8_t>(((v >> p) & 1u) << (7 - (c & 7)));
      return;
    }
    case 8: row[c] = static_cast<uint8_t>(v); return;
    default: std::memcpy(row + 4 * c, &v, 4); return;
  }
}

}  // namespace

// Returns -1 when the width field (width times its factor) or the height would not fit in 16 bits,
// so at 8 bits a width of 8192 is refused; otherwise 4 header bytes plus the rows, e.g. 4 + 13*10
// = 134 for a 100x10 rectangle at 1 bit.
int64_t get_array_bytes(int32_t pixel_bits, int64_t width, int64_t height) {
  if (width < 1 || height < 1 || height > 65535 || width * width_factor(pixel_bits) > 65535)
    return -1;
  return 4 + row_bytes(pixel_bits, width) * height;
}

void rt_get_image(float x1, float y1, float x2, float y2, ArrayDescriptor *array, int32_t index,
                  uint32_t outside, int32_t passed) {
  if (rt_error_pending()) return;
  const Image *s = source_image;
  if (!graphics_image_check(s)) return;
  // Bit 1 of passed makes the first corner relative to the pen; bit 2 makes the second corner
  // relative to the first.
  float ax = (passed & 1) ? s->pen_x + x1 : x1, ay = (passed & 1) ? s->pen_y + y1 : y1;
  float bx = (passed & 2) ? ax + x2 : x2, by = (passed & 2) ? ay + y2 : y2;
  int32_t px1, py1, px2, py2;
  coord_map(s, ax, ay, &px1, &py1);
  coord_map(s, bx, by, &px2, &py2);
  int64_t left = std::min(px1, px2), right = std::max(px1, px2);
  int64_t top = std::min(py1, py2), bottom = std::max(py1, py2);
  bool inside = left >= 0 && top >= 0 && right < s->size_x && bottom < s->size_y;
  int32_t bits = s->pixel_bits;
  int64_t width = right - left + 1, height = bottom - top + 1;
  int64_t need = get_array_bytes(bits, width, height);
  uint8_t *base;
  int64_t available;
  // A rectangle reaching outside the image is refused unless bit 4 of passed is set, in which case
  // its outside pixels take the outside colour.
  if ((!inside && !(passed & 4)) || need < 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (!array_bytes(array, index, &base, &available)) return;
  if (need > available) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // The width field cannot truncate here: get_array_bytes already refused any field above 65535.
  auto field = static_cast<uint16_t>(width * width_factor(bits));
  auto rows = static_cast<uint16_t>(height);
  std::memcpy(base, &field, 2);
  std::memcpy(base + 2, &rows, 2);
  int64_t stride = row_bytes(bits, width);
  uint32_t far = s->pixel_bytes == 1 ? outside & s->colour_mask : outside;
  for (int64_t r = 0; r < height; r++) {
    uint8_t *row = base + 4 + r * stride;
    // Cleared because pack only ORs bits into the row.
    std::memset(row, 0, static_cast<size_t>(stride));
    int64_t y = top + r;
    bool row_in = y >= 0 && y < s->size_y;
    for (int64_t c = 0; c < width; c++) {
      int64_t x = left + c;
      uint32_t v = row_in && x >= 0 && x < s->size_x
                       ? image_pixel_get(s, static_cast<int32_t>(x), static_cast<int32_t>(y))
                       : far;
      pack(row, bits, width, c, v);
    }
  }
}

void rt_put_image(float x, float y, ArrayDescriptor *array, int32_t index, int32_t action,
                  uint32_t transparent, int32_t options) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  // Actions 0 through 5 are accepted; 1 to 4 have their own cases below and 0 and 5 both reach the
  // XOR case.
  if (action < 0 || action > 5) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint8_t *base;
  int64_t available;
  if (!array_bytes(array, index, &base, &available)) return;
  if (available < 4) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint16_t field, rows;
  std::memcpy(&field, base, 2);
  std::memcpy(&rows, base + 2, 2);
  int32_t bits = d->pixel_bits;
  int64_t factor = width_factor(bits);
  // The width field is decoded with the destination's bits per pixel, so a field that is not a
  // multiple of that depth's factor is refused.
  if (field % factor != 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  int64_t width = field / factor, height = rows;
  int64_t stride = row_bytes(bits, width);
  // The width and height come from the array's own bytes, so the whole block of rows is checked
  // against the array's size before any row is read; the product stays well inside int64.
  if (4 + stride * height > available) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  float ax = (options & 1) ? d->pen_x + x : x, ay = (options & 1) ? d->pen_y + y : y;
  int32_t px, py;
  coord_map(d, ax, ay, &px, &py);
  if (width == 0 || height == 0) return;
  int64_t right = px + width - 1, bottom = py + height - 1;
  // Without bit 2 of options the whole rectangle must lie in the image; with it, only the clipping
  // below limits what is written.
  if (!(options & 2) && (px < 0 || py < 0 || right >= d->size_x || bottom >= d->size_y)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // Only the part inside the viewport is visited.
  int64_t c1 = std::max<int64_t>(0, d->clip_left - static_cast<int64_t>(px));
  int64_t c2 = std::min<int64_t>(width - 1, d->clip_right - static_cast<int64_t>(px));
  int64_t r1 = std::max<int64_t>(0, d->clip_top - static_cast<int64_t>(py));
  int64_t r2 = std::min<int64_t>(height - 1, d->clip_bottom - static_cast<int64_t>(py));
  bool palette = d->pixel_bytes == 1;
  uint32_t mask = d->colour_mask;
  uint32_t skip = palette ? transparent & mask : transparent;
  // Columns c1..c2 and rows r1..r2 are the rectangle's pixels inside the viewport; with clip_left
  // 0 and px -3, c1 is 3 and the first three columns are skipped, and a rectangle wholly outside
  // leaves the range empty.
  for (int64_t r = r1; r <= r2; r++) {
    const uint8_t *row = base + 4 + r * stride;
    auto ty = static_cast<int32_t>(py + r);
    for (int64_t c = c1; c <= c2; c++) {
      uint32_t v = unpack(row, bits, width, c);
      // Bit 4 of options makes pixels equal to the transparent colour (masked for palette images)
      // leave the destination untouched.
      if ((options & 4) && v == skip) continue;
      auto tx = static_cast<int32_t>(px + c);
      size_t at = static_cast<size_t>(ty) * d->size_x + static_cast<size_t>(tx);
      if (palette) {
        uint8_t &p = static_cast<uint8_t *>(d->pixels)[at];
        uint32_t old = p & mask;
        // Each result is masked to the image's colour bits: 1 stores the value, 2 its complement,
        // 3 ANDs, 4 ORs and the rest XOR with the old pixel.
        switch (action) {
          case 1: p = static_cast<uint8_t>(v & mask); break;
          case 2: p = static_cast<uint8_t>(~v & mask); break;
          case 3: p = static_cast<uint8_t>(old & v & mask); break;
          case 4: p = static_cast<uint8_t>((old | v) & mask); break;
          default: p = static_cast<uint8_t>((old ^ v) & mask); break;
        }
        continue;
      }
      // 32-bit: PSET and PRESET write with the blending rule (PRESET inverts red, green and
      // blue); the logical actions combine red, green and blue and keep the pixel's alpha.
      uint32_t &p = static_cast<uint32_t *>(d->pixels)[at];
      switch (action) {
        case 1: image_pixel_put(d, tx, ty, v); break;
        case 2: image_pixel_put(d, tx, ty, (~v & 0xFFFFFFu) | (v & 0xFF000000u)); break;
        // AND with the alpha bits set, and OR or XOR with only the low 24 bits, leave the
        // destination's alpha byte unchanged.
        case 3: p &= v | 0xFF000000u; break;
        case 4: p |= v & 0xFFFFFFu; break;
        default: p ^= v & 0xFFFFFFu; break;
      }
    }
  }
}

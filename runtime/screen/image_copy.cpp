// Copy of a rectangle of one image onto a rectangle of another, scaled by nearest-neighbour
// sampling when the sizes differ and mirrored when the corners run in opposite orders.
// Each copy first builds a column table and a row table (destination pixel -> source
// pixel, -1 where nothing is written) over the destination pixels inside the image only,
// so corners far outside cost nothing; then it gathers row by row.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

std::vector<int32_t> column_source, row_source;

struct Rect {
  int64_t x1, y1, x2, y2;
};

void map_corner(const Image *image, double x, double y, int64_t *px, int64_t *py) {
  int32_t ix, iy;
  coord_map(image, figure_float(x), figure_float(y), &ix, &iy);
  *px = ix;
  *py = iy;
}

// Fills table[i] for destination positions first..last (i = position - first) with the
// source position, or -1. d1..d2 and s1..s2 are the ordered spans; mirrored runs the
// source backwards.
void axis_table(std::vector<int32_t> &table, int64_t first, int64_t last, int64_t d1, int64_t d2,
                int64_t s1, int64_t s2, bool mirrored, bool scaled, int64_t source_size) {
  table.assign(static_cast<size_t>(last - first + 1), -1);
  if (!scaled) {
    for (int64_t p = first; p <= last; p++) {
      int64_t s = mirrored ? s2 - (p - d1) : s1 + (p - d1);
      if (s >= 0 && s < source_size)
        table[static_cast<size_t>(p - first)] = static_cast<int32_t>(s);
    }
    return;
  }
  double start = mirrored ? static_cast<double>(s2) + 0.499999 : static_cast<double>(s1) - 0.499999;
  double end = mirrored ? static_cast<double>(s1) - 0.499999 : static_cast<double>(s2) + 0.499999;
  // A one-pixel destination span samples the range start (step 0, no division by zero).
  double step = d2 > d1 ? (end - start) / static_cast<double>(d2 - d1) : 0.0;
  double high = static_cast<double>(source_size) - 0.5000001;
  for (int64_t p = first; p <= last; p++) {
    double position = start + step * static_cast<double>(p - d1);
    if (position < -0.4999999 || position > high) continue;
    table[static_cast<size_t>(p - first)] = static_cast<int32_t>(std::nearbyint(position));
  }
}

}  // namespace

void rt_image_copy_rect(double dx1, double dy1, double dx2, double dy2, int32_t source,
                        int32_t destination, double sx1, double sy1, double sx2, double sy2,
                        int32_t passed) {
  if (rt_error_pending()) return;
  // Both handles first: resolving a page may grow the table and move its records.
  int32_t si = (passed & 8) ? resolve_image(source) : source_index;
  if (si < 0 || rt_error_pending()) return;
  int32_t di = (passed & 32) ? resolve_image(destination) : dest_index;
  if (di < 0 || rt_error_pending()) return;
  const Image *s = &image_table[si];
  Image *d = &image_table[di];
  if (s->is_text || d->is_text || !s->pixels || !d->pixels ||
      (s->pixel_bytes == 4 && d->pixel_bytes == 1) || si == di) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  bool d1 = passed & 1, d2 = passed & 4, s1 = passed & 64, s2 = passed & 256;
  if ((d2 && !d1) || (s2 && !s1) || (s1 && !s2 && !d2)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  Rect dr{0, 0, d->size_x - 1, d->size_y - 1}, sr{0, 0, s->size_x - 1, s->size_y - 1};
  if (d1) map_corner(d, dx1, dy1, &dr.x1, &dr.y1);
  if (d2) map_corner(d, dx2, dy2, &dr.x2, &dr.y2);
  if (s1) map_corner(s, sx1, sy1, &sr.x1, &sr.y1);
  if (s2) map_corner(s, sx2, sy2, &sr.x2, &sr.y2);
  bool scaled;
  if (d1 && d2) {
    if (s1 && !s2) {  // the source takes the destination's size
      sr.x2 = sr.x1 + std::llabs(dr.x2 - dr.x1);
      sr.y2 = sr.y1 + std::llabs(dr.y2 - dr.y1);
    }
  } else if (d1) {  // the destination takes the source's size
    dr.x2 = dr.x1 + std::llabs(sr.x2 - sr.x1);
    dr.y2 = dr.y1 + std::llabs(sr.y2 - sr.y1);
  }
  scaled = std::llabs(dr.x2 - dr.x1) != std::llabs(sr.x2 - sr.x1) ||
           std::llabs(dr.y2 - dr.y1) != std::llabs(sr.y2 - sr.y1);
  bool mirror_x = (dr.x1 > dr.x2) != (sr.x1 > sr.x2);
  bool mirror_y = (dr.y1 > dr.y2) != (sr.y1 > sr.y2);
  if (dr.x1 > dr.x2) std::swap(dr.x1, dr.x2);
  if (dr.y1 > dr.y2) std::swap(dr.y1, dr.y2);
  if (sr.x1 > sr.x2) std::swap(sr.x1, sr.x2);
  if (sr.y1 > sr.y2) std::swap(sr.y1, sr.y2);

  // Destination pixels inside the image only.
  int64_t fx = std::max<int64_t>(dr.x1, 0), lx = std::min<int64_t>(dr.x2, d->size_x - 1);
  int64_t fy = std::max<int64_t>(dr.y1, 0), ly = std::min<int64_t>(dr.y2, d->size_y - 1);
  if (fx > lx || fy > ly) return;
  axis_table(column_source, fx, lx, dr.x1, dr.x2, sr.x1, sr.x2, mirror_x, scaled, s->size_x);
  axis_table(row_source, fy, ly, dr.y1, dr.y2, sr.y1, sr.y2, mirror_y, scaled, s->size_y);

  const size_t width = static_cast<size_t>(lx - fx + 1);
  const int32_t clear = s->pixel_bytes == 1 ? s->clear_colour : -1;
  const bool blend = s->pixel_bytes == 4 && !s->blend_off && !d->blend_off && blend_mix;
  const bool columns_whole =
      std::find(column_source.begin(), column_source.end(), -1) == column_source.end();
  // A row that samples the same source row as the row before, with plain stores and no
  // skipped pixels, is a copy of that row.
  const bool rows_repeat = clear < 0 && !blend && columns_whole;
  int32_t previous = -1;
  for (int64_t y = fy; y <= ly; y++) {
    int32_t sy = row_source[static_cast<size_t>(y - fy)];
    if (sy < 0) {
      previous = -1;
      continue;
    }
    size_t out_at = static_cast<size_t>(y) * d->size_x + static_cast<size_t>(fx);
    if (rows_repeat && sy == previous) {
      size_t bytes = width * d->pixel_bytes;
      auto *out = static_cast<uint8_t *>(d->pixels) + out_at * d->pixel_bytes;
      std::memcpy(out, out - static_cast<size_t>(d->size_x) * d->pixel_bytes, bytes);
      continue;
    }
    previous = sy;
    size_t in_at = static_cast<size_t>(sy) * s->size_x;
    if (s->pixel_bytes == 1) {
      const uint8_t *in = static_cast<const uint8_t *>(s->pixels) + in_at;
      if (d->pixel_bytes == 1) {
        uint8_t *out = static_cast<uint8_t *>(d->pixels) + out_at;
        auto mask = static_cast<uint8_t>(d->colour_mask);
        for (size_t i = 0; i < width; i++) {
          int32_t sx = column_source[i];
          if (sx < 0 || in[sx] == clear) continue;
          out[i] = in[sx] & mask;
        }
      } else {
        // Palette entries are shown opaque whatever their alpha byte holds.
        uint32_t *out = static_cast<uint32_t *>(d->pixels) + out_at;
        const uint32_t *palette = s->palette;
        for (size_t i = 0; i < width; i++) {
          int32_t sx = column_source[i];
          if (sx < 0 || in[sx] == clear) continue;
          out[i] = palette[in[sx]] | 0xFF000000u;
        }
      }
      continue;
    }
    const uint32_t *in = static_cast<const uint32_t *>(s->pixels) + in_at;
    uint32_t *out = static_cast<uint32_t *>(d->pixels) + out_at;
    for (size_t i = 0; i < width; i++) {
      int32_t sx = column_source[i];
      if (sx < 0) continue;
      if (blend)
        image_pixel_put(d, static_cast<int32_t>(fx + static_cast<int64_t>(i)),
                        static_cast<int32_t>(y), in[sx]);
      else
        out[i] = in[sx];
    }
  }
}

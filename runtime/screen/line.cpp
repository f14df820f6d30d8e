// LINE: lines, boxes, filled boxes and line styles, and the clipped line stepping that
// CIRCLE and DRAW share. Clipping works in doubles and 64-bit integers, so endpoints held
// at +-2^30 (or beyond) never overflow or divide by a zero span.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

// Moves the end (ex, ey) of the segment towards (ox, oy) onto the first viewport edge it
// crosses: right, left, top, bottom in that order. False when no crossing lies on an edge.
bool clip_end(int64_t ex, int64_t ey, int64_t ox, int64_t oy, int32_t left, int32_t top,
              int32_t right, int32_t bottom, int64_t *nx, int64_t *ny) {
  double dx = static_cast<double>(ox - ex), dy = static_cast<double>(oy - ey);
  auto at_x = [&](int32_t edge) {  // crossing of a vertical edge
    double y = std::nearbyint(static_cast<double>(ey) + static_cast<double>(edge - ex) * dy / dx);
    if (y < top || y > bottom) return false;
    *nx = edge;
    *ny = static_cast<int64_t>(y);
    return true;
  };
  auto at_y = [&](int32_t edge) {  // crossing of a horizontal edge
    double x = std::nearbyint(static_cast<double>(ex) + static_cast<double>(edge - ey) * dx / dy);
    if (x < left || x > right) return false;
    *nx = static_cast<int64_t>(x);
    *ny = edge;
    return true;
  };
  if (ex > right && dx < 0 && at_x(right)) return true;
  if (ex < left && dx > 0 && at_x(left)) return true;
  if (ey < top && dy > 0 && at_y(top)) return true;
  if (ey > bottom && dy < 0 && at_y(bottom)) return true;
  return false;
}

// Nearest integer, halves away from zero, of a non-negative accumulator (exact: the
// fraction is taken off the integer part, never rounded through an addition).
inline int32_t round_accumulator(float v) {
  auto i = static_cast<int32_t>(v);
  float f = v - static_cast<float>(i);
  if (f >= 0.5f) return i + 1;
  if (f <= -0.5f) return i - 1;
  return i;
}

inline bool pattern_step(uint32_t *pattern) {
  uint32_t p = (*pattern << 1) | (*pattern >> 31);
  *pattern = p;
  return p & 1;
}

// Steps a segment whose ends both lie inside the image: the major axis by 1, the minor one
// by a float accumulator. The accumulator is held between the two ends, so rounding drift
// on long lines can never leave the segment's box. `put` writes one pixel.
template <typename Put>
void step_pixels(Put put, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  if (dy < dx) {
    int32_t sx = x2 > x1 ? 1 : -1, lo = std::min(y1, y2), hi = std::max(y1, y2);
    float acc = static_cast<float>(y1), inc = static_cast<float>(y2 - y1) / static_cast<float>(dx);
    for (int32_t i = 0, x = x1; i <= dx; i++, x += sx, acc += inc)
      put(x, std::clamp(round_accumulator(acc), lo, hi));
  } else {
    int32_t sy = y2 > y1 ? 1 : -1, lo = std::min(x1, x2), hi = std::max(x1, x2);
    float acc = static_cast<float>(x1);
    float inc = dy ? static_cast<float>(x2 - x1) / static_cast<float>(dy) : 0.0f;
    for (int32_t i = 0, y = y1; i <= dy; i++, y += sy, acc += inc)
      put(std::clamp(round_accumulator(acc), lo, hi), y);
  }
}

void line_steps(const PlotTarget &t, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                uint32_t *pattern) {
  const size_t stride = t.stride;
  if (!pattern && t.bytes) {
    uint8_t *bytes = t.bytes;
    const auto value = static_cast<uint8_t>(t.value);
    if (y1 == y2) {  // a plain horizontal run
      std::memset(bytes + static_cast<size_t>(y1) * stride + std::min(x1, x2), value,
                  static_cast<size_t>(std::abs(x2 - x1)) + 1);
      return;
    }
    step_pixels([=](int32_t x, int32_t y) { bytes[static_cast<size_t>(y) * stride + x] = value; },
                x1, y1, x2, y2);
    return;
  }
  if (!pattern && t.words && !t.blend) {
    uint32_t *words = t.words;
    const uint32_t value = t.value;
    step_pixels([=](int32_t x, int32_t y) { words[static_cast<size_t>(y) * stride + x] = value; },
                x1, y1, x2, y2);
    return;
  }
  step_pixels(
      [&](int32_t x, int32_t y) {
        if (!pattern || pattern_step(pattern)) plot(t, x, y);
      },
      x1, y1, x2, y2);
}

}  // namespace

bool line_clip(int64_t *x1, int64_t *y1, int64_t *x2, int64_t *y2, int32_t left, int32_t top,
               int32_t right, int32_t bottom, int64_t *skipped) {
  *skipped = 0;
  auto inside = [&](int64_t x, int64_t y) {
    return x >= left && x <= right && y >= top && y <= bottom;
  };
  bool in1 = inside(*x1, *y1), in2 = inside(*x2, *y2);
  if (in1 && in2) return true;
  if ((*x1 < left && *x2 < left) || (*x1 > right && *x2 > right) || (*y1 < top && *y2 < top) ||
      (*y1 > bottom && *y2 > bottom))
    return false;
  if (*x1 == *x2 && *y1 == *y2) return false;
  int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
  if (!in1) {
    if (!clip_end(*x1, *y1, *x2, *y2, left, top, right, bottom, &ax, &ay)) return false;
    *skipped = std::max(std::llabs(ax - *x1), std::llabs(ay - *y1));
  }
  if (!in2 && !clip_end(*x2, *y2, *x1, *y1, left, top, right, bottom, &bx, &by)) return false;
  *x1 = ax;
  *y1 = ay;
  *x2 = bx;
  *y2 = by;
  return true;
}

void line_segment(const PlotTarget &t, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  uint32_t *pattern) {
  const Image *d = t.image;
  int64_t skipped = 0;
  x1 = figure_round(static_cast<double>(x1));  // holds far values at +-2^40
  y1 = figure_round(static_cast<double>(y1));
  x2 = figure_round(static_cast<double>(x2));
  y2 = figure_round(static_cast<double>(y2));
  if (!line_clip(&x1, &y1, &x2, &y2, d->clip_left, d->clip_top, d->clip_right, d->clip_bottom,
                 &skipped))
    return;
  if (pattern) {
    uint32_t r = static_cast<uint32_t>(skipped & 15);
    if (r) *pattern = (*pattern << r) | (*pattern >> (32 - r));
  }
  line_steps(t, static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
             static_cast<int32_t>(y2), pattern);
}

void line_draw(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
  line_segment(plot_target(dest_image, colour), x1, y1, x2, y2, nullptr);
}

void rt_line(float x1, float y1, float x2, float y2, uint32_t colour, int32_t kind, int32_t style,
             int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  if (kind < 0 || kind > 2) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  float ax = d->pen_x, ay = d->pen_y;
  if (passed & 1) {
    ax = (passed & 4) ? d->pen_x + x1 : x1;
    ay = (passed & 4) ? d->pen_y + y1 : y1;
  }
  // STEP on the second point counts from the first.
  float bx = (passed & 2) ? ax + x2 : x2, by = (passed & 2) ? ay + y2 : y2;
  d->pen_x = bx;
  d->pen_y = by;
  uint32_t c = (passed & 8) ? colour : d->fore_colour;
  d->draw_colour = c;
  if (kind == 2) {
    box_fill_mapped(ax, ay, bx, by, c);
    return;
  }
  bool styled = (passed & 16) && static_cast<uint16_t>(style) != 0xFFFF;
  uint32_t base = static_cast<uint32_t>(static_cast<uint16_t>(style)) * 65537u;
  int32_t px1, py1, px2, py2;
  coord_map(d, ax, ay, &px1, &py1);
  coord_map(d, bx, by, &px2, &py2);
  PlotTarget t = plot_target(d, c);
  auto segment = [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
    uint32_t pattern = base;  // each segment starts its pattern afresh
    line_segment(t, sx, sy, ex, ey, styled ? &pattern : nullptr);
  };
  if (kind == 0) {
    segment(px1, py1, px2, py2);
    return;
  }
  segment(px1, py1, px2, py1);
  segment(px2, py1, px2, py2);
  segment(px2, py2, px1, py2);
  segment(px1, py2, px1, py1);
}

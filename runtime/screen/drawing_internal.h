// Shared pieces of the drawing statements (line.cpp, circle.cpp, paint.cpp, draw_macro.cpp,
// get_put.cpp, image_copy.cpp): a pixel writer with the destination's layout hoisted out of
// the figure loops, and the clamps that keep float-to-integer conversions defined.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "runtime/screen/screen.h"

// Positions of figures are held within +-FIGURE_FAR: far outside any image (sizes are
// 16-bit), small enough that sums and differences stay exact in doubles and int64.
constexpr double FIGURE_FAR = 1099511627776.0;  // 2^40

// A double held to +-FIGURE_FAR (NaN lands at -FIGURE_FAR), so converting it is defined.
inline double figure_hold(double v) {
  if (!(v > -FIGURE_FAR)) return -FIGURE_FAR;
  if (!(v < FIGURE_FAR)) return FIGURE_FAR;
  return v;
}
// Nearest integer, ties to even, of a held value.
inline int64_t figure_round(double v) {
  return static_cast<int64_t>(std::nearbyint(figure_hold(v)));
}
// Nearest integer, halves away from zero, of a held value.
inline int64_t figure_round_away(double v) {
  return static_cast<int64_t>(std::round(figure_hold(v)));
}
// Values passed to a float coordinate parameter: doubles beyond the float range would
// become infinities, which the coordinate rounding holds anyway; keep them finite.
inline float figure_float(double v) {
  constexpr double LIMIT = 1e30;
  if (!(v > -LIMIT)) return v != v ? 0.0f : static_cast<float>(-LIMIT);
  if (!(v < LIMIT)) return static_cast<float>(LIMIT);
  return static_cast<float>(v);
}

// One colour written on the destination: a plain store for palette bytes and for opaque or
// unblended 32-bit colours, the blending rule otherwise. Positions must lie in the image.
struct PlotTarget {
  Image *image;
  uint8_t *bytes;   // palette images
  uint32_t *words;  // 32-bit images
  size_t stride;    // pixels per row
  uint32_t value;   // the colour as stored (masked for palette images)
  bool blend;       // 32-bit colour that must go through the blending rule
};

inline PlotTarget plot_target(Image *image, uint32_t colour) {
  PlotTarget t{image, nullptr, nullptr, image->size_x, colour, false};
  if (image->pixel_bytes == 1) {
    t.bytes = static_cast<uint8_t *>(image->pixels);
    t.value = colour & image->colour_mask;
  } else {
    t.words = static_cast<uint32_t *>(image->pixels);
    t.blend = !image->blend_off && blend_mix && (colour >> 24) != 255;
  }
  return t;
}

inline void plot(const PlotTarget &t, int32_t x, int32_t y) {
  size_t at = static_cast<size_t>(y) * t.stride + static_cast<size_t>(x);
  if (t.bytes)
    t.bytes[at] = static_cast<uint8_t>(t.value);
  else if (!t.blend)
    t.words[at] = t.value;
  else
    image_pixel_put(t.image, x, y, t.value);
}

inline bool in_viewport(const Image *d, int64_t x, int64_t y) {
  return x >= d->clip_left && x <= d->clip_right && y >= d->clip_top && y <= d->clip_bottom;
}

// Clipped styled segment between two destination pixels; *pattern (32 bits, rotated left
// before each pixel, drawn when bit 0 is set) or null for a solid line.
void line_segment(const PlotTarget &t, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                  uint32_t *pattern);

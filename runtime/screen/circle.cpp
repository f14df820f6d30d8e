// CIRCLE: circles, ellipses by aspect, arcs, and sectors (radius lines for negative
// angles). Points are stepped around one quarter and mirrored into the other three. The
// work is bounded by what can reach the viewport: the quarter is split into ranges of
// points, and a range whose box misses the viewport in all four mirror images is skipped
// without computing its points, so a radius of 1e9 costs no more than a small circle.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double MAX_QUARTER_POINTS = 1099511627776.0;  // 2^40: gaps only beyond r = 7e11
constexpr int64_t LEAF_POINTS = 4096;

inline int64_t floor_held(double v) {
  v = figure_hold(v);
  auto i = static_cast<int64_t>(v);
  return static_cast<double>(i) > v ? i - 1 : i;
}
inline int64_t trunc_held(double v) { return static_cast<int64_t>(figure_hold(v)); }

struct ArcWalk {
  PlotTarget target;
  const Image *image;
  int64_t cx, cy;
  double rx, ry, delta;
  double start, end;
  bool complement, full;
  bool inside = false;  // the whole ellipse lies inside the viewport
  bool have_last = false;
  int64_t last_x = 0, last_y = 0, pending_x = 0, pending_y = 0;
};

inline bool arc_passes(const ArcWalk &w, double angle) {
  if (w.full) return true;
  return w.complement ? (angle <= w.start || angle >= w.end) : (angle >= w.start && angle <= w.end);
}

inline void put(const ArcWalk &w, int64_t x, int64_t y) {
  if (w.inside || in_viewport(w.image, x, y))
    plot(w.target, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The four mirror images of a quarter point, each with its own angle.
void plot_mirrors(const ArcWalk &w, int64_t px, int64_t py, double theta) {
  if (arc_passes(w, theta)) put(w, w.cx + px, w.cy + py);
  if (arc_passes(w, PI - theta)) put(w, w.cx - px, w.cy + py);
  if (arc_passes(w, PI + theta)) put(w, w.cx - px, w.cy - py);
  if (arc_passes(w, TWO_PI - theta)) put(w, w.cx + px, w.cy - py);
}

// Points k0..k1 in order, with the thinning rule: a point within 1 in x and less than 2
// in y of the last plotted one replaces the pending point instead of being plotted.
void walk_points(ArcWalk &w, int64_t k0, int64_t k1) {
  double angle0 = static_cast<double>(k0) * w.delta;
  double c = k0 ? std::cos(angle0) : 1.0, s = k0 ? -std::sin(angle0) : 0.0;
  double cd = std::cos(w.delta), sd = std::sin(w.delta);
  for (int64_t k = k0; k <= k1; k++) {
    int64_t px = floor_held(c * w.rx + 0.5), py = trunc_held(s * w.ry - 0.5);
    double theta = static_cast<double>(k) * w.delta;
    if (!w.have_last) {
      plot_mirrors(w, px, py, theta);
      w.have_last = true;
      w.last_x = w.pending_x = px;
      w.last_y = w.pending_y = py;
    } else if (std::llabs(px - w.last_x) <= 1 && std::llabs(py - w.last_y) < 2) {
      w.pending_x = px;
      w.pending_y = py;
    } else {
      plot_mirrors(w, w.pending_x, w.pending_y, theta);
      w.last_x = w.pending_x;
      w.last_y = w.pending_y;
      w.pending_x = px;
      w.pending_y = py;
    }
    double nc = c * cd + s * sd;
    s = s * cd - c * sd;
    c = nc;
  }
}

void flush(ArcWalk &w, int64_t k) {
  if (w.have_last) plot_mirrors(w, w.pending_x, w.pending_y, static_cast<double>(k) * w.delta);
  w.have_last = false;
}

// True when points k0..k1 can reach the viewport in one of the mirror images.
bool range_visible(const ArcWalk &w, int64_t k0, int64_t k1) {
  double a0 = static_cast<double>(k0) * w.delta, a1 = static_cast<double>(k1) * w.delta;
  double xlo = w.rx * std::cos(a1) - 2, xhi = w.rx * std::cos(a0) + 2;
  double ylo = w.ry * std::sin(a0) - 2, yhi = w.ry * std::sin(a1) + 2;
  const Image *d = w.image;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2) {
      double x1 = static_cast<double>(w.cx) + sx * (sx > 0 ? xlo : xhi);
      double x2 = static_cast<double>(w.cx) + sx * (sx > 0 ? xhi : xlo);
      double y1 = static_cast<double>(w.cy) + sy * (sy > 0 ? ylo : yhi);
      double y2 = static_cast<double>(w.cy) + sy * (sy > 0 ? yhi : ylo);
      if (x2 >= d->clip_left && x1 <= d->clip_right && y2 >= d->clip_top && y1 <= d->clip_bottom)
        return true;
    }
  return false;
}

void walk_range(ArcWalk &w, int64_t k0, int64_t k1) {
  if (k1 - k0 < LEAF_POINTS) {
    walk_points(w, k0, k1);
    return;
  }
  if (!range_visible(w, k0, k1)) {
    flush(w, k0);
    return;
  }
  int64_t mid = k0 + (k1 - k0) / 2;
  walk_range(w, k0, mid);
  walk_range(w, mid + 1, k1);
}

}  // namespace

double mode_aspect(const Image *image) {
  switch (image->mode) {
    case 1:
    case 7:
    case 13: return 0.8333333333333334;
    case 2:
    case 8: return 0.4166666666666667;
    case 9:
    case 10: return 0.7291666666666666;
    default: return 1.0;
  }
}

void rt_circle(double x, double y, double radius, uint32_t colour, double start, double end,
               double aspect, int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  double s = (passed & 4) ? start : 0.0, e = (passed & 8) ? end : TWO_PI;
  if (std::isnan(s) || std::isnan(e) || std::isnan(radius) ||
      ((passed & 16) && std::isnan(aspect))) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  bool start_line = s < 0, end_line = e < 0;
  s = std::fabs(s);
  e = std::fabs(e);
  if (s > TWO_PI || e > TWO_PI) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  bool complement = false;
  if (s > e) {
    std::swap(s, e);
    std::swap(start_line, end_line);
    complement = true;
  }
  float fx = figure_float(x), fy = figure_float(y);
  if (passed & 1) {
    fx += d->pen_x;
    fy += d->pen_y;
  }
  d->pen_x = fx;
  d->pen_y = fy;
  float mcx, mcy, mrx, mry;
  coord_map_exact(d, fx, fy, &mcx, &mcy);
  coord_map_exact(d, fx + figure_float(radius), fy, &mrx, &mry);
  double r = std::fabs(static_cast<double>(mrx) - static_cast<double>(mcx));
  if (!std::isfinite(r) || !std::isfinite(mcx) || !std::isfinite(mcy)) return;
  int64_t cx = figure_round_away(mcx), cy = figure_round_away(mcy);
  double a = (passed & 16) ? aspect : mode_aspect(d);
  double rx = r, ry = r;
  if (a >= 0) {
    if (a < 1)
      ry = a * r;
    else if (a > 1)
      rx = r / a;
  } else if (a > -1) {
    ry = (a + 1) * r;
  }
  if (static_cast<double>(cx) - rx - 0.5 > d->clip_right ||
      static_cast<double>(cx) + rx + 0.5 < d->clip_left ||
      static_cast<double>(cy) - ry - 0.5 > d->clip_bottom ||
      static_cast<double>(cy) + ry + 0.5 < d->clip_top)
    return;
  uint32_t c = (passed & 2) ? colour : d->fore_colour;
  d->draw_colour = c;

  ArcWalk w{plot_target(d, c),
            d,
            cx,
            cy,
            rx,
            ry,
            0.0,
            s,
            e,
            complement,
            !complement && s == 0 && e == TWO_PI};
  // Points never lie further out than the radius plus one pixel of rounding.
  w.inside = static_cast<double>(cx) - rx - 1 >= d->clip_left &&
             static_cast<double>(cx) + rx + 1 <= d->clip_right &&
             static_cast<double>(cy) - ry - 1 >= d->clip_top &&
             static_cast<double>(cy) + ry + 1 <= d->clip_bottom;
  auto radius_line = [&](double angle) {
    line_draw(cx, cy, cx + floor_held(std::cos(angle) * rx + 0.5),
              cy - trunc_held(std::sin(angle) * ry - 0.5), c);
  };
  if (start_line) radius_line(s);
  double quarter = std::floor(std::min(r * TWO_PI / 4 + 0.5, MAX_QUARTER_POINTS));
  auto n = static_cast<int64_t>(quarter);
  if (n == 0) {  // a radius below a pixel: the centre alone
    walk_points(w, 0, 0);
    flush(w, 0);
  } else {
    w.delta = (PI / 2) / static_cast<double>(n);
    walk_range(w, 0, n);
    flush(w, n);
  }
  if (end_line) radius_line(e);
}

// DRAW: the turtle-graphics command language. The turtle's position is kept in pixels (with
// the viewport origin) as doubles; numbers are held at +-2^32 and positions at +-2^40, so
// no string of digits can overflow a conversion. Variable references (the "=" form of a
// number and the X substring command) would read program memory from string data; they
// are refused with error 5.
#include <cmath>

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

constexpr double NUMBER_LIMIT = 4294967296.0;  // 2^32
constexpr double DEGREES = 0.0174532925199433;

struct Turtle {
  Image *image;
  const uint8_t *text;
  int32_t length, at;
  double x, y;  // current point in pixels
  double aspect;
  double unit[8][2];     // U D L R E F G H
  bool no_draw = false;  // B
  bool no_move = false;  // N
};

void build_units(Turtle &t) {
  double a = t.aspect;
  const double base[8][2] = {{0, -1}, {0, 1}, {-a, 0}, {a, 0}, {a, -1}, {a, 1}, {-a, 1}, {-a, -1}};
  double angle = t.image->turtle_angle * DEGREES;
  double c = angle ? std::cos(angle) : 1.0, s = angle ? std::sin(angle) : 0.0;
  for (int i = 0; i < 8; i++) {
    double x = base[i][0], y = base[i][1];
    t.unit[i][0] = x * c + y * s;
    t.unit[i][1] = y * c - x * s;
  }
}

bool blank(uint8_t ch) { return ch == ' ' || ch == '\t' || ch == ';'; }

void skip_blanks(Turtle &t) {
  while (t.at < t.length && blank(t.text[t.at])) t.at++;
}

// DRAW's number: optional blanks, an optional sign, digits with an optional decimal point.
// Returns false when no number is there (at the end, or at another command); sets error 5
// for a malformed number or a variable reference.
bool draw_number(Turtle &t, double *value) {
  while (t.at < t.length && (t.text[t.at] == ' ' || t.text[t.at] == '\t')) t.at++;
  if (t.at >= t.length) return false;
  uint8_t ch = t.text[t.at];
  if (ch == '=') {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  bool negative = false, sign = false;
  if (ch == '+' || ch == '-') {
    negative = ch == '-';
    sign = true;
    t.at++;
  }
  double v = 0, scale = 0;
  bool digits = false, point = false;
  while (t.at < t.length) {
    ch = t.text[t.at];
    if (ch >= '0' && ch <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        v += (ch - '0') * scale;
      } else if (v < NUMBER_LIMIT) {
        v = v * 10 + (ch - '0');
      }
    } else if (ch == '.' && !point) {
      point = true;
      scale = 1;
    } else {
      break;
    }
    t.at++;
  }
  if (!digits) {
    if (sign || point) rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  if (v > NUMBER_LIMIT) v = NUMBER_LIMIT;
  *value = negative ? -v : v;
  return true;
}

bool required_number(Turtle &t, double *value) {
  if (draw_number(t, value)) return true;
  if (!rt_error_pending()) rt_error(ERR_ILLEGAL_FUNCTION_CALL);
  return false;
}

bool whole(double v) { return v == std::floor(v); }

// Moves the turtle to (nx, ny), drawing unless B was given; N keeps the point.
void move_to(Turtle &t, double nx, double ny) {
  nx = figure_hold(nx);
  ny = figure_hold(ny);
  if (!t.no_draw)
    line_draw(figure_round(t.x), figure_round(t.y), figure_round(nx), figure_round(ny),
              t.image->draw_colour);
  if (!t.no_move) {
    t.x = nx;
    t.y = ny;
  }
  t.no_draw = t.no_move = false;
}

void command(Turtle &t, uint8_t ch) {
  Image *d = t.image;
  double n = 0;
  switch (ch) {
    case 'U':
    case 'D':
    case 'L':
    case 'R':
    case 'E':
    case 'F':
    case 'G':
    case 'H': {
      static const char ORDER[] = "UDLREFGH";
      int i = 0;
      while (ORDER[i] != ch) i++;
      double count = 1;
      if (draw_number(t, &n)) count = n;
      if (rt_error_pending()) return;
      double step = count * d->turtle_scale;
      move_to(t, t.x + t.unit[i][0] / t.aspect * step, t.y + t.unit[i][1] * step);
      return;
    }
    case 'M': {
      skip_blanks(t);
      bool relative = t.at < t.length && (t.text[t.at] == '+' || t.text[t.at] == '-');
      double mx, my;
      if (!required_number(t, &mx)) return;
      skip_blanks(t);
      if (t.at >= t.length || t.text[t.at] != ',') {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      t.at++;
      if (!required_number(t, &my)) return;
      if (relative) {
        // Turned like the unit vectors: x counts in the mode's aspect.
        double angle = d->turtle_angle * DEGREES;
        double c = std::cos(angle), s = std::sin(angle), ax = mx * t.aspect;
        double rx = (ax * c + my * s) / t.aspect, ry = my * c - ax * s;
        move_to(t, t.x + rx * d->turtle_scale, t.y + ry * d->turtle_scale);
      } else {
        move_to(t, mx + d->clip_origin_x, my + d->clip_origin_y);
      }
      return;
    }
    case 'B': t.no_draw = true; return;
    case 'N': t.no_move = true; return;
    case 'C':
      if (!required_number(t, &n)) return;
      if (!whole(n) || n < 0) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      d->draw_colour = static_cast<uint32_t>(n >= NUMBER_LIMIT ? NUMBER_LIMIT - 1 : n);
      return;
    case 'S':
      if (!required_number(t, &n)) return;
      if (n < 0) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      d->turtle_scale = n / 4;
      return;
    case 'A':
      if (!required_number(t, &n)) return;
      if (!whole(n) || n < 0 || n > 3) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      d->turtle_angle = n * 90;
      build_units(t);
      return;
    case 'T':
      if (t.at >= t.length || (t.text[t.at] & 0xDF) != 'A') {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      t.at++;
      if (!required_number(t, &n)) return;
      d->turtle_angle = n;
      build_units(t);
      return;
    case 'P': {
      double paint, border;
      if (!required_number(t, &paint)) return;
      skip_blanks(t);
      if (t.at >= t.length || t.text[t.at] != ',') {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      t.at++;
      if (!required_number(t, &border)) return;
      if (!whole(paint) || !whole(border) || paint < 0 || border < 0) {
        rt_error(ERR_ILLEGAL_FUNCTION_CALL);
        return;
      }
      auto p = static_cast<uint32_t>(paint >= NUMBER_LIMIT ? NUMBER_LIMIT - 1 : paint);
      auto b = static_cast<uint32_t>(border >= NUMBER_LIMIT ? NUMBER_LIMIT - 1 : border);
      d->draw_colour = d->pixel_bytes == 1 ? p & d->colour_mask : p;
      // The fill starts at the turtle's own pixel, not at a point mapped back and forth.
      int64_t px = figure_round(t.x), py = figure_round(t.y);
      if (in_viewport(d, px, py))
        paint_fill_at(static_cast<int32_t>(px), static_cast<int32_t>(py), p, b);
      return;
    }
    default:  // X substrings and anything else
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
  }
}

}  // namespace

void rt_draw(BasicString *commands) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  if (!commands || commands->length <= 0) return;
  Turtle t{d, commands->data, commands->length, 0, 0, 0, d->mode > 13 ? 1.0 : mode_aspect(d), {}};
  float px, py;
  coord_map_exact(d, d->pen_x, d->pen_y, &px, &py);
  t.x = figure_hold(px);
  t.y = figure_hold(py);
  build_units(t);
  while (t.at < t.length && !rt_error_pending()) {
    uint8_t ch = t.text[t.at++];
    if (blank(ch)) continue;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
    command(t, ch);
  }
  float wx, wy;
  coord_unmap(d, static_cast<float>(t.x), static_cast<float>(t.y), &wx, &wy);
  d->pen_x = wx;
  d->pen_y = wy;
}

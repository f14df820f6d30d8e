// PAINT: flood fill of the region around a point up to a border colour, with a colour or a
// tile pattern. The region is every pixel 4-connected to the start inside the viewport that
// does not have the border colour (pixels of the paint colour are painted again and passed
// through). It is filled span by span: a growable stack of seeds, one visited bit per pixel
// (sizes in 64 bits), and after the fill only the rows of the filled box are cleared again.
// The work areas are kept between fills, so a fill allocates nothing after the first one
// of its size.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/errors/errors.h"
#include "runtime/screen/drawing_internal.h"

namespace {

// A run of open pixels x..end of row y to fill from, with the span of the row it was found
// from (parent_y): that span is filled already, so the row back towards it need only be
// searched beyond its ends. The run was open when it was found; open pixels are only ever
// closed a whole run at a time (a span is a whole run), so if its first pixel is still open
// when the seed is taken, all of it is, and only the ends that touched the searched range
// can reach further.
struct Seed {
  int32_t x, end, y;
  int32_t parent_y, parent_x1, parent_x2;  // parent_y -1: no parent (the start)
  bool may_extend_left, may_extend_right;
};

std::vector<uint64_t> visited;  // one bit per pixel of the image, all clear between fills
std::vector<Seed> seeds;

// A tile pattern decoded into colours: rows x width (width 1, 4 or 8).
struct Tile {
  int32_t rows = 0, width = 0;
  uint8_t colour[64][8] = {};
};

struct Fill {
  Image *image;
  uint8_t *bytes;
  uint32_t *words;
  size_t stride;
  uint32_t mask;
  uint32_t border;
  uint32_t paint;
  const Tile *tile;  // null: paint with the colour

  bool is_visited(int32_t x, int32_t y) const {
    size_t bit = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
    return (visited[bit >> 6] >> (bit & 63)) & 1;
  }
  bool is_border(int32_t x, int32_t y) const {
    size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
    return bytes ? (bytes[at] & mask) == border : words[at] == border;
  }
  bool blocked(int32_t x, int32_t y) const { return is_visited(x, y) || is_border(x, y); }

#if defined(__SSE2__)
  // Bit i set: pixel p + i has the border colour, for the 64 pixels from p.
  __attribute__((always_inline)) uint64_t border_bits64(size_t p) const {
    if (bytes) {
      const __m128i want = _mm_set1_epi8(static_cast<char>(border));
      const __m128i keep = _mm_set1_epi8(static_cast<char>(mask));
      auto sixteen = [&](int k) -> uint64_t {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + p + 16 * k));
        __m128i eq = _mm_cmpeq_epi8(_mm_and_si128(v, keep), want);
        return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(eq))) << (16 * k);
      };
      return sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
    }
    // Four words compared at a time, sixteen results packed into one byte mask.
    const __m128i want = _mm_set1_epi32(static_cast<int>(border));
    auto sixteen = [&](int k) -> uint64_t {
      const auto *at = reinterpret_cast<const __m128i *>(words + p + 16 * k);
      __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(at), want);
      __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), want);
      __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(at + 2), want);
      __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), want);
      __m128i packed = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(packed))) << (16 * k);
    };
    return sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
  }
#endif

  // Bit i set: pixel p + i has the border colour, for i < n (n <= 64, all in the row).
  __attribute__((always_inline)) uint64_t border_bits(size_t p, int32_t n) const {
#if defined(__SSE2__)
    if (n == 64) return border_bits64(p);
    // A shorter run: the 64 pixels ending with it (the buffer holds them all; those
    // before it are shifted out).
    if (p + static_cast<size_t>(n) >= 64) return border_bits64(p + n - 64) >> (64 - n);
#endif
    uint64_t bits = 0;
    for (int32_t i = 0; i < n; i++) {
      bool b = bytes ? (bytes[p + i] & mask) == border : words[p + i] == border;
      bits |= static_cast<uint64_t>(b) << i;
    }
    return bits;
  }

  // Bit i set: pixel (x + i, y) is open (neither visited nor of the border colour), for
  // i < n; the bits from n up are clear.
  __attribute__((always_inline)) uint64_t open_bits(int32_t y, int32_t x, int32_t n) const {
    size_t p = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
    size_t w = p >> 6, shift = p & 63;
    uint64_t seen = visited[w] >> shift;
    if (shift) seen |= visited[w + 1] << (64 - shift);
    uint64_t open = ~(seen | border_bits(p, n));
    return n == 64 ? open : open & ((1ull << n) - 1);
  }

  void mark_span(int32_t y, int32_t x1, int32_t x2) const {
    size_t first = static_cast<size_t>(y) * stride + static_cast<size_t>(x1);
    size_t last = static_cast<size_t>(y) * stride + static_cast<size_t>(x2);
    size_t w1 = first >> 6, w2 = last >> 6;
    uint64_t head = ~0ull << (first & 63), tail = ~0ull >> (63 - (last & 63));
    if (w1 == w2) {
      visited[w1] |= head & tail;
      return;
    }
    visited[w1] |= head;
    for (size_t w = w1 + 1; w < w2; w++) visited[w] = ~0ull;
    visited[w2] |= tail;
  }

  void paint_span(int32_t y, int32_t x1, int32_t x2) const {
    if (!tile) {
      rect_fill(x1, y, x2, y, paint);
      return;
    }
    const uint8_t *row = tile->colour[y % tile->rows];
    uint8_t *out = bytes + static_cast<size_t>(y) * stride;
    for (int32_t x = x1; x <= x2; x++) out[x] = row[x % tile->width] & mask;
  }
};

inline uint64_t low_bits(int32_t n) { return n == 64 ? ~0ull : (1ull << n) - 1; }

// The last open pixel of the run that continues right of the open pixel x.
int32_t run_right(const Fill &f, int32_t y, int32_t x, int32_t right) {
  if (x == right || f.blocked(x + 1, y)) return x;  // narrow runs: one test
  int32_t at = x + 2;
  while (at <= right) {
    int32_t n = std::min(64, right - at + 1);
    uint64_t open = f.open_bits(y, at, n);
    if (open != low_bits(n)) return at + __builtin_ctzll(~open) - 1;
    at += n;
  }
  return right;
}

// The first open pixel of the run that continues left of the open pixel x.
int32_t run_left(const Fill &f, int32_t y, int32_t x, int32_t left) {
  if (x == left || f.blocked(x - 1, y)) return x;
  int32_t at = x - 2;
  while (at >= left) {
    int32_t n = std::min(64, at - left + 1), start = at - n + 1;
    uint64_t closed = ~f.open_bits(y, start, n) & low_bits(n);
    if (closed) return start + (63 - __builtin_clzll(closed)) + 1;
    at = start - 1;
  }
  return left;
}

// Pushes a seed for every open run of row y within x1..x2, found from the span x1..x2 of
// row from_y.
void seed_row(const Fill &f, int32_t y, int32_t x1, int32_t x2, int32_t from_y, int32_t from_x1,
              int32_t from_x2) {
  auto push = [&](int32_t start, int32_t end) {
    seeds.push_back({start, end, y, from_y, from_x1, from_x2, start == x1, end == x2});
  };
  int32_t open_run = -1;  // the start of a run that reached the end of the previous chunk
  for (int32_t at = x1; at <= x2; at += 64) {
    int32_t n = std::min(64, x2 - at + 1);
    uint64_t open = f.open_bits(y, at, n);
    uint64_t starts = open & ~(open << 1), ends = open & ~(open >> 1);
    if (open_run >= 0 && (open & 1)) {
      starts &= ~1ull;  // not a start: the run goes on
    } else if (open_run >= 0) {
      push(open_run, at - 1);
      open_run = -1;
    }
    while (ends) {
      int32_t end = __builtin_ctzll(ends);
      ends &= ends - 1;
      int32_t start = open_run;
      if (start >= 0) {
        open_run = -1;  // the run carried over ends first
      } else {
        start = at + __builtin_ctzll(starts);
        starts &= starts - 1;
      }
      if (end == 63 && at + 64 <= x2) {  // may go on in the next chunk
        open_run = start;
        break;
      }
      push(start, at + end);
    }
  }
  if (open_run >= 0) push(open_run, x2);
}

// Fills the region around (px, py), a pixel inside the viewport that is not the border.
void flood(const Fill &f, int32_t px, int32_t py) {
  const Image *d = f.image;
  size_t bits = static_cast<size_t>(d->size_x) * d->size_y;
  size_t words = bits / 64 + 2;  // one spare word for reads across the last one
  if (visited.size() < words) visited.assign(words, 0);
  seeds.clear();
  seeds.push_back({px, px, py, -1, 0, -1, true, true});
  int32_t left = d->clip_left, right = d->clip_right, top = d->clip_top, bottom = d->clip_bottom;
  int32_t box_top = py, box_bottom = py, box_left = px, box_right = px;
  while (!seeds.empty()) {
    Seed s = seeds.back();
    seeds.pop_back();
    if (f.blocked(s.x, s.y)) continue;
    int32_t x1 = s.may_extend_left ? run_left(f, s.y, s.x, left) : s.x;
    int32_t x2 = s.may_extend_right ? run_right(f, s.y, s.end, right) : s.end;
    f.mark_span(s.y, x1, x2);
    f.paint_span(s.y, x1, x2);
    box_left = std::min(box_left, x1);
    box_right = std::max(box_right, x2);
    box_top = std::min(box_top, s.y);
    box_bottom = std::max(box_bottom, s.y);
    for (int32_t ny = s.y - 1; ny <= s.y + 1; ny += 2) {
      if (ny < top || ny > bottom) continue;
      if (ny != s.parent_y) {
        seed_row(f, ny, x1, x2, s.y, x1, x2);
        continue;
      }
      // Back towards the parent span: only beyond its ends.
      if (x1 < s.parent_x1) seed_row(f, ny, x1, std::min(x2, s.parent_x1 - 1), s.y, x1, x2);
      if (x2 > s.parent_x2) seed_row(f, ny, std::max(x1, s.parent_x2 + 1), x2, s.y, x1, x2);
    }
  }
  // Only the filled box holds set bits: clear its rows (whole words; the bits around them
  // are clear already).
  for (int32_t y = box_top; y <= box_bottom; y++) {
    size_t first = (static_cast<size_t>(y) * f.stride + static_cast<size_t>(box_left)) >> 6;
    size_t last = (static_cast<size_t>(y) * f.stride + static_cast<size_t>(box_right)) >> 6;
    std::memset(&visited[first], 0, (last - first + 1) * sizeof(uint64_t));
  }
}

Fill fill_for(Image *d, uint32_t border) {
  Fill f{d, nullptr, nullptr, d->size_x, d->colour_mask, border, 0, nullptr};
  if (d->pixel_bytes == 1)
    f.bytes = static_cast<uint8_t *>(d->pixels);
  else
    f.words = static_cast<uint32_t *>(d->pixels);
  return f;
}

// The start point of PAINT: STEP adds the pen; the pen becomes the point.
void paint_start(Image *d, float x, float y, int32_t passed, int32_t *px, int32_t *py) {
  if (passed & 1) {
    d->pen_x += x;
    d->pen_y += y;
  } else {
    d->pen_x = x;
    d->pen_y = y;
  }
  coord_map(d, d->pen_x, d->pen_y, px, py);
}

// Decodes a pattern string by bits per pixel into rows of colours; `max_rows` 1 decodes
// only the first row (the background string).
void tile_decode(const BasicString *s, int32_t pixel_bits, int32_t max_rows, Tile *tile) {
  int32_t length = s ? s->length : 0;
  const uint8_t *data = s ? s->data : nullptr;
  auto byte_at = [&](int32_t i) -> uint32_t { return i < length ? data[i] : 0u; };
  if (pixel_bits == 4) {
    tile->width = 8;
    tile->rows = std::max(1, (length + 3) / 4);
    tile->rows = std::min(tile->rows, max_rows);
    for (int32_t r = 0; r < tile->rows; r++)
      for (int32_t x = 0; x < 8; x++) {
        uint32_t v = 0;
        for (int32_t plane = 0; plane < 4; plane++)
          v |= ((byte_at(r * 4 + plane) >> (7 - x)) & 1u) << plane;  // missing bytes are 0
        tile->colour[r][x] = static_cast<uint8_t>(v);
      }
    return;
  }
  tile->rows = std::min(std::max(1, length), max_rows);
  tile->width = pixel_bits == 1 ? 8 : pixel_bits == 2 ? 4 : 1;
  for (int32_t r = 0; r < tile->rows; r++) {
    uint32_t b = byte_at(r);
    for (int32_t x = 0; x < tile->width; x++) {
      uint32_t v = pixel_bits == 1   ? (b >> (7 - x)) & 1u
                   : pixel_bits == 2 ? (b >> (6 - 2 * x)) & 3u
                                     : b;
      tile->colour[r][x] = static_cast<uint8_t>(v);
    }
  }
}

bool start_is_border(const Fill &f, int32_t px, int32_t py) {
  return !image_in_view(f.image, px, py) || f.is_border(px, py);
}

}  // namespace

void paint_fill_at(int32_t px, int32_t py, uint32_t paint, uint32_t border) {
  Image *d = dest_image;
  if (d->pixel_bytes == 1) {
    paint &= d->colour_mask;
    border &= d->colour_mask;
  }
  Fill f = fill_for(d, border);
  f.paint = paint;
  if (start_is_border(f, px, py)) return;
  flood(f, px, py);
}

void rt_paint(float x, float y, uint32_t paint, uint32_t border, uint32_t background,
              int32_t passed) {
  (void)background;
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  if (passed & 8) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint32_t c = (passed & 2) ? paint : d->fore_colour;
  if (d->pixel_bytes == 1) c &= d->colour_mask;
  d->draw_colour = c;
  uint32_t b = (passed & 4) ? border : c;
  int32_t px, py;
  paint_start(d, x, y, passed, &px, &py);
  paint_fill_at(px, py, c, b);
}

void rt_paint_tile(float x, float y, BasicString *tile, uint32_t border, BasicString *background,
                   int32_t passed) {
  if (rt_error_pending()) return;
  Image *d = dest_image;
  if (!graphics_image_check(d)) return;
  int32_t limit = d->pixel_bits == 4 ? 256 : 64;
  if (d->pixel_bytes != 1 || !(passed & 2) || !tile || tile->length <= 0 || tile->length > limit) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  static Tile pattern, back;
  tile_decode(tile, d->pixel_bits, 64, &pattern);
  // Without a background string the background colour is 0.
  tile_decode((passed & 8) ? background : nullptr, d->pixel_bits, 1, &back);
  uint32_t b = ((passed & 4) ? border : d->fore_colour) & d->colour_mask;
  int32_t px, py;
  paint_start(d, x, y, passed, &px, &py);
  Fill f = fill_for(d, b);
  f.tile = &pattern;
  if (start_is_border(f, px, py)) return;
  // A start pixel that already shows its tile colour (other than the background) is taken
  // as painted already.
  uint32_t want = pattern.colour[py % pattern.rows][px % pattern.width] & d->colour_mask;
  uint32_t bg = back.colour[0][px % back.width] & d->colour_mask;
  if ((static_cast<const uint8_t *>(d->pixels)[static_cast<size_t>(py) * d->size_x + px] &
       d->colour_mask) == want &&
      want != bg)
    return;
  flood(f, px, py);
}

// PAINT: regions filled exactly up to the border (hand-drawn pictures), every pixel format,
// 32-bit blending once per pixel, large and maze-like regions checked against a plain
// breadth-first fill written here, tiles in 1-, 2-, 4- and 8-bit modes, and the errors.
#include <deque>
#include <random>

#include "tests/drawing/drawing_fixture.h"

namespace {

using PaintTest = DrawingTest;

struct PaintCase {
  const char *name;
  int32_t x, y;  // start
  uint32_t paint, border;
  std::vector<std::string> before, after;
};

const PaintCase CASES[] = {
    {"closed box, pixels of the paint colour inside are passed through",
     3,
     2,
     4,
     1,
     {"..........", ".######...", ".#....#...", ".#.44.#...", ".#....#...", ".######..."},
     {"..........", ".######...", ".#4444#...", ".#4444#...", ".#4444#...", ".######..."}},
    {"start on the border: nothing",
     1,
     1,
     4,
     1,
     {"..........", ".######...", ".#....#...", ".######..."},
     {"..........", ".######...", ".#....#...", ".######..."}},
    {"a gap lets the fill out",
     3,
     2,
     4,
     1,
     {"..........", ".######...", ".#.......3", ".######..."},
     {"4444444444", "4######444", "4#44444444", "4######444"}},
    {"diagonal corners hold (four neighbours only)",
     1,
     1,
     4,
     1,
     {"..#.......", "...#......", "#...#.....", ".#...#....", "..#...#...", "...#####.."},
     {"44#.......", "444#......", "#444#.....", ".#444#....", "..#444#...", "...#####.."}},
    {"a spiral needs seeds in every direction",
     1,
     1,
     2,
     1,
     {"#########.", "#.......#.", "#.#####.#.", "#.#...#.#.", "#.#.#.#.#.", "#.#.#...#.",
      "#.#.#####.", "#.#.......", "#.#######."},
     {"#########2", "#2222222#2", "#2#####2#2", "#2#222#2#2", "#2#2#2#2#2", "#2#2#222#2",
      "#2#2#####2", "#2#2222222", "#2#######2"}},
    {"border of another colour than the paint; other colours are painted over",
     2,
     1,
     5,
     3,
     {"33333.....", "3.6.3.....", "3.1.3.....", "33333....."},
     {"33333.....", "35553.....", "35553.....", "33333....."}},
};

TEST_F(PaintTest, RegionsAreFilledExactlyUpToTheBorder) {
  for (const PaintCase &c : CASES) {
    SCOPED_TRACE(c.name);
    image(10, static_cast<int32_t>(c.before.size()), 256);
    draw_picture(c.before);
    rt_paint(static_cast<float>(c.x), static_cast<float>(c.y), c.paint, c.border, 0, 2 | 4);
    EXPECT_EQ(joined(whole_picture()), joined(c.after));
    EXPECT_EQ(take_error(), 0);
  }
}

TEST_F(PaintTest, TheBorderDefaultsToThePaintColourAndTheViewportLimitsTheFill) {
  image(10, 4, 256);
  draw_picture({"..........", ".5555.....", ".5..5.....", ".5555....."});
  rt_paint(2, 2, 5, 0, 0, 2);  // PAINT (2,2),5: border 5 as well
  EXPECT_EQ(joined(whole_picture()),
            joined({"..........", ".5555.....", ".5555.....", ".5555....."}));
  EXPECT_EQ(dest_image->draw_colour, 5u);
  clear();
  rt_view(2, 1, 6, 2, 0, 0, 1 | 2);
  rt_paint(3, 1, 7, 0, 0, 2);
  EXPECT_EQ(joined(whole_picture()),
            joined({"..........", "..77777...", "..77777...", ".........."}));
  EXPECT_EQ(rt_point(2, 0, 0), 3);  // the pen is the start point
}

TEST_F(PaintTest, EveryPixelFormat) {
  struct {
    int32_t mode;
    uint32_t paint, border, stored;
  } formats[] = {
      {2, 1, 1, 1},
      {1, 2, 3, 2},
      {12, 9, 14, 9},
      {13, 200, 40, 200},
      {32, 0xFF00FF00, 0xFFFFFFFF, 0xFF00FF00},
  };
  for (auto &f : formats) {
    SCOPED_TRACE(f.mode);
    if (f.mode == 32)
      image(64, 48, 32);
    else
      screen(f.mode);
    rt_line(10, 10, 30, 20, f.border, 1, 0, 1 | 8);
    rt_paint(15, 15, f.paint, f.border, 0, 2 | 4);
    int32_t inside = 0, outside = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) {
        bool in = x > 10 && x < 30 && y > 10 && y < 20;
        if (in)
          inside += pixel(x, y) == f.stored;
        else
          outside += pixel(x, y) == f.stored && f.stored != f.border;
      }
    EXPECT_EQ(inside, 19 * 9);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(PaintTest, ThirtyTwoBitPixelsAreBlendedOnce) {
  image(8, 8, 32);
  rect_fill(0, 0, 7, 7, 0xFF000000);
  rt_line(0, 0, 7, 7, 0xFFFFFFFF, 1, 0, 1 | 8);
  rt_paint(3, 3, 0x80FF0000, 0xFFFFFFFF, 0, 2 | 4);
  for (int y = 1; y < 7; y++)
    for (int x = 1; x < 7; x++) EXPECT_EQ(pixel(x, y), 0xFF7F0000u) << x << "," << y;
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
}

// A plain breadth-first fill over the pixel values, independent of the runtime's.
std::vector<uint8_t> reference_fill(const std::vector<uint8_t> &in, int w, int h, int sx, int sy,
                                    uint8_t paint, uint8_t border) {
  std::vector<uint8_t> out = in;
  std::vector<uint8_t> seen(in.size(), 0);
  if (in[sy * w + sx] == border) return out;
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  seen[sy * w + sx] = 1;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    out[y * w + x] = paint;
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int i = 0; i < 4; i++) {
      if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h) continue;
      int at = ny[i] * w + nx[i];
      if (seen[at] || in[at] == border) continue;
      seen[at] = 1;
      queue.push_back({nx[i], ny[i]});
    }
  }
  return out;
}

std::vector<uint8_t> page_bytes() {
  auto *p = static_cast<uint8_t *>(dest_image->pixels);
  return std::vector<uint8_t>(p, p + static_cast<size_t>(dest_image->size_x) * dest_image->size_y);
}

TEST_F(PaintTest, LargeAndMazeLikeRegionsMatchAPlainFill) {
  screen(12);
  // A comb: 159 teeth one pixel wide, the frontier of a breadth-first fill far beyond
  // 65,536 pixels at once is not needed here, but thousands of separate spans are.
  for (int x = 2; x < 638; x += 4)
    rt_line(static_cast<float>(x), 0, static_cast<float>(x), 470, 1, 0, 0, 1 | 8);
  std::vector<uint8_t> before = page_bytes();
  rt_paint(0, 479, 6, 1, 0, 2 | 4);
  EXPECT_EQ(page_bytes(), reference_fill(before, 640, 480, 0, 479, 6, 1));
  // Random walls (a third of the pixels, then sparser, so that open runs cross the 64-pixel
  // words of the work areas and reach over several of them): the fill follows every
  // corridor.
  std::mt19937 random(7);
  const unsigned one_wall_in[] = {3, 3, 3, 40, 400};
  for (int round = 0; round < 5; round++) {
    auto *p = static_cast<uint8_t *>(dest_image->pixels);
    for (size_t i = 0; i < 640u * 480u; i++)
      p[i] = (random() % one_wall_in[round] == 0) ? 1 : (random() % 2 ? 0 : 6);
    p[240 * 640 + 320] = 0;
    before = page_bytes();
    rt_paint(320, 240, 6, 1, 0, 2 | 4);
    ASSERT_EQ(page_bytes(), reference_fill(before, 640, 480, 320, 240, 6, 1)) << round;
  }
  // The whole screen, twice (the work areas are cleared after each fill).
  clear();
  rt_paint(5, 5, 3, 9, 0, 2 | 4);
  EXPECT_EQ(lit_pixels(), 640 * 480);
  rt_paint(5, 5, 2, 9, 0, 2 | 4);
  for (int y = 0; y < 480; y += 37)
    for (int x = 0; x < 640; x += 41) EXPECT_EQ(pixel(x, y), 2u);
}

TEST_F(PaintTest, AFillLargerThanSixteenBitQueuesOnAWideImage) {
  // A 3000 x 2000 32-bit image, an empty diamond frontier of tens of thousands of pixels.
  image(3000, 2000, 32);
  rect_fill(0, 0, 2999, 1999, 0xFF000000);
  rt_paint(1500, 1000, 0xFF0000FF, 0xFFFFFFFF, 0, 2 | 4);
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(pixel(2999, 1999), 0xFF0000FFu);
  EXPECT_EQ(pixel(1234, 567), 0xFF0000FFu);
}

TEST_F(PaintTest, TilesInEachDepth) {
  // 4 bits (SCREEN 12): rows of four plane bytes; planes 1, 2, 4, 8.
  screen(12);
  rt_line(0, 0, 9, 5, 15, 1, 0, 1 | 8);
  std::string tile(
      "\xF0\x00\x00\x00"
      "\x0F\x0F\x00\x00"
      "\x00\x00\x00",
      11);  // 3 rows, last short
  rt_paint_tile(4, 3, text(tile), 15, nullptr, 2 | 4);
  // Pixel (x, y) takes tile row y mod 3, column x mod 8.
  EXPECT_EQ(joined(picture(0, 0, 10, 6)), joined({"FFFFFFFFFF",
                                                  "F...3333.F",  // tile row 1: planes 1, 2
                                                  "F........F",  // tile row 2: one byte, the rest 0
                                                  "F###....#F",  // tile row 0: plane 1
                                                  "F...3333.F", "FFFFFFFFFF"}));
  EXPECT_EQ(take_error(), 0);
  // 1 bit (SCREEN 2): one byte a row, bit 7 leftmost.
  screen(2);
  rt_line(0, 0, 17, 3, 1, 1, 0, 1 | 8);
  rt_paint_tile(3, 1, text("\xCC\x11"), 1, nullptr, 2 | 4);
  EXPECT_EQ(joined(picture(0, 0, 18, 4)), joined({"##################", "#..#...#...#...#.#",
                                                  "##..##..##..##..##", "##################"}));
  // 2 bits (SCREEN 1): four pixels of two bits, the highest pair leftmost.
  screen(1);
  rt_line(0, 0, 9, 2, 3, 1, 0, 1 | 8);
  rt_paint_tile(2, 1, text("\x1B"), 3, nullptr, 2 | 4);  // 00 01 10 11
  EXPECT_EQ(picture(0, 1, 10, 1)[0], "3#23.#23.3");
  // 8 bits (SCREEN 13): one pixel a row.
  screen(13);
  rt_line(0, 0, 4, 4, 15, 1, 0, 1 | 8);
  rt_paint_tile(2, 2, text("\x07\x08"), 15, nullptr, 2 | 4);
  EXPECT_EQ(joined(picture(1, 1, 3, 3)), joined({"888", "777", "888"}));
  EXPECT_EQ(take_error(), 0);
}

TEST_F(PaintTest, ATileAlreadyInPlaceIsNotPaintedAgain) {
  screen(13);
  rt_line(0, 0, 4, 4, 15, 1, 0, 1 | 8);
  image_pixel_put(dest_image, 2, 2, 9);
  rt_paint_tile(2, 2, text("\x09"), 15, nullptr, 2 | 4);  // start already shows colour 9
  EXPECT_EQ(pixel(1, 1), 0u);
  // With colour 9 given as the background the fill goes ahead.
  rt_paint_tile(2, 2, text("\x09"), 15, text("\x09"), 2 | 4 | 8);
  EXPECT_EQ(pixel(1, 1), 9u);
}

TEST_F(PaintTest, Errors) {
  rt_paint(1, 1, 1, 1, 0, 0);  // text screen
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  screen(13);
  rt_paint(1, 1, 1, 2, 3, 2 | 4 | 8);  // background in the colour form
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_paint_tile(1, 1, text(""), 15, nullptr, 2);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_paint_tile(1, 1, nullptr, 15, nullptr, 0);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_paint_tile(1, 1, text(std::string(65, 'x')), 15, nullptr, 2);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  rt_paint_tile(1, 1, text(std::string(64, '\x01')), 15, nullptr, 2);
  EXPECT_EQ(take_error(), 0);
  screen(12);
  rt_paint_tile(1, 1, text(std::string(256, '\x01')), 15, nullptr, 2);
  EXPECT_EQ(take_error(), 0);
  rt_paint_tile(1, 1, text(std::string(257, '\x01')), 15, nullptr, 2);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  image(8, 8, 32);
  rt_paint_tile(1, 1, text("\x01"), 15, nullptr, 2);  // tiles need a palette image
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(lit_pixels(), 0);
  // Far points: nothing, no error.
  rt_paint(1e30f, -1e30f, 0xFFFFFFFF, 0, 0, 2);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(lit_pixels(), 0);
}

}  // namespace

// LINE: the pixels of short lines against hand-checked pictures, clipping at the viewport
// (with the style phase kept), boxes, styles, STEP and the pen, coordinates of any size,
// and the errors.
#include <cmath>
#include <limits>

#include "tests/drawing/drawing_fixture.h"

namespace {

using LineTest = DrawingTest;

struct LineCase {
  const char *name;
  float x1, y1, x2, y2;
  std::vector<std::string> picture;  // the top-left 12 x 8 pixels afterwards
};

const LineCase LINES[] = {
    {"one pixel",
     3,
     2,
     3,
     2,
     {"............", "............", "...#........", "............", "............",
      "............", "............", "............"}},
    {"shallow 2:1, the halves go up",
     0,
     0,
     10,
     5,
     {"#...........", ".##.........", "...##.......", ".....##.....", ".......##...",
      ".........##.", "............", "............"}},
    {"the same line drawn backwards",
     10,
     5,
     0,
     0,
     {"#...........", ".##.........", "...##.......", ".....##.....", ".......##...",
      ".........##.", "............", "............"}},
    {"shallow 4:1",
     0,
     0,
     8,
     2,
     {"##..........", "..####......", "......###...", "............", "............",
      "............", "............", "............"}},
    {"steep 1:3",
     2,
     0,
     4,
     6,
     {"..#.........", "..#.........", "...#........", "...#........", "...#........",
      "....#.......", "....#.......", "............"}},
    {"horizontal",
     9,
     3,
     2,
     3,
     {"............", "............", "............", "..########..", "............",
      "............", "............", "............"}},
    {"vertical",
     11,
     1,
     11,
     4,
     {"............", "...........#", "...........#", "...........#", "...........#",
      "............", "............", "............"}},
    {"diagonal up",
     0,
     7,
     7,
     0,
     {".......#....", "......#.....", ".....#......", "....#.......", "...#........",
      "..#.........", ".#..........", "#..........."}},
    {"from far outside, clipped to the image",
     -1e30f,
     6,
     1e30f,
     6,
     {"............", "............", "............", "............", "............",
      "............", "############", "............"}},
};

TEST_F(LineTest, ShortLinesMatchHandCheckedPictures) {
  for (const LineCase &c : LINES) {
    SCOPED_TRACE(c.name);
    image(12, 8, 256);
    rt_line(c.x1, c.y1, c.x2, c.y2, 1, 0, 0, 1 | 8);
    EXPECT_EQ(joined(whole_picture()), joined(c.picture));
    EXPECT_EQ(take_error(), 0);
  }
}

TEST_F(LineTest, ClippingAtTheViewportKeepsTheLineAndItsStylePhase) {
  image(16, 8, 256);
  rt_view(4, 0, 11, 7, 0, 0, 1 | 2);  // VIEW SCREEN: coordinates stay absolute
  rt_line(0, 0, 15, 7, 1, 0, 0, 1 | 8);
  // Only the part inside columns 4..11 is drawn, on the pixels of the whole line
  // (y = 7x / 15, halves up).
  EXPECT_EQ(
      joined(whole_picture()),
      joined({"................", "................", "....##..........", "......##........",
              "........##......", "..........##....", "................", "................"}));
  clear();
  // Style &HAAAA: every other pixel from the first. The start is cut off by 5 pixels,
  // so the pixels drawn are still the even columns (a pattern started afresh at the
  // viewport edge would light the odd ones).
  rt_view(5, 0, 11, 7, 0, 0, 1 | 2);
  rt_line(0, 3, 15, 3, 2, 0, static_cast<int32_t>(0xAAAA), 1 | 8 | 16);
  EXPECT_EQ(picture(0, 3, 16, 1)[0], "......2.2.2.....");
}

TEST_F(LineTest, StylesBoxesAndFilledBoxes) {
  image(16, 8, 256);
  rt_line(0, 0, 15, 0, 1, 0, static_cast<int32_t>(0xAAAA), 1 | 8 | 16);
  rt_line(0, 1, 15, 1, 1, 0, static_cast<int32_t>(0xF0F0), 1 | 8 | 16);
  rt_line(0, 2, 15, 2, 1, 0, -1, 1 | 8 | 16);      // -1: solid
  rt_line(0, 3, 15, 3, 1, 0, 0x8000, 1 | 8 | 16);  // only the first of every 16
  EXPECT_EQ(joined(picture(0, 0, 16, 4)), joined({"#.#.#.#.#.#.#.#.", "####....####....",
                                                  "################", "#..............."}));
  clear();
  rt_line(1, 1, 6, 5, 3, 1, 0, 1 | 8);                                   // B
  rt_line(13, 6, 9, 2, 4, 2, static_cast<int32_t>(0xAAAA), 1 | 8 | 16);  // BF ignores the style
  EXPECT_EQ(
      joined(picture(0, 0, 16, 8)),
      joined({"................", ".333333.........", ".3....3..44444..", ".3....3..44444..",
              ".3....3..44444..", ".333333..44444..", ".........44444..", "................"}));
  clear();
  // Each side of a styled box starts its pattern afresh: &HC000 draws the first two
  // pixels of every side, starting at its own corner (clockwise from the top left).
  rt_line(1, 1, 6, 5, 5, 1, 0xC000, 1 | 8 | 16);
  EXPECT_EQ(joined(picture(0, 0, 8, 7)), joined({"........", ".55...5.", "......5.", "........",
                                                 ".5......", ".5...55.", "........"}));
  clear();
  // A filled box reaching past the image is clipped to it.
  rt_line(-1e9f, -5, 2, 1e9f, 6, 2, 0, 1 | 8);
  EXPECT_EQ(lit_pixels(), 3 * 8);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(LineTest, StepThePenAndTheColour) {
  screen(12);
  rt_line(10, 10, 3, 1, 0, 0, 0, 1 | 2);  // LINE (10,10)-STEP(3,1): to (13,11), white
  EXPECT_EQ(pixel(10, 10), 15u);
  EXPECT_EQ(pixel(13, 11), 15u);
  EXPECT_EQ(rt_point(2, 0, 0), 13);
  EXPECT_EQ(rt_point(3, 0, 0), 11);
  EXPECT_EQ(dest_image->draw_colour, 15u);
  rt_line(0, 0, 20, 11, 4, 0, 0, 8);  // LINE -(20,11),4 from the pen
  for (int x = 13; x <= 20; x++) EXPECT_EQ(pixel(x, 11), 4u) << x;
  EXPECT_EQ(dest_image->draw_colour, 4u);
  rt_line(2, 2, 1, 0, 2, 0, 0, 1 | 2 | 4 | 8);  // STEP(2,2)-STEP(1,0): (22,13)-(23,13)
  EXPECT_EQ(pixel(22, 13), 2u);
  EXPECT_EQ(pixel(23, 13), 2u);
  EXPECT_EQ(pixel(21, 13), 0u);
  // Under WINDOW the ends are world points; the upward y puts (0, 0) bottom left.
  rt_window(0, 0, 639, 479, 1);
  rt_line(0, 0, 5, 0, 9, 0, 0, 1 | 8);
  for (int x = 0; x <= 5; x++) EXPECT_EQ(pixel(x, 479), 9u) << x;
  EXPECT_EQ(take_error(), 0);
}

TEST_F(LineTest, ThirtyTwoBitLinesBlendEachPixelOnce) {
  image(8, 2, 32);
  rect_fill(0, 0, 7, 1, 0xFF000000);
  rt_line(0, 0, 7, 0, 0x80FF0000, 0, 0, 1 | 8);
  for (int x = 0; x < 8; x++) EXPECT_EQ(pixel(x, 0), 0xFF7F0000u) << x;
  dest_image->blend_off = 1;
  rt_line(0, 1, 7, 1, 0x80FF0000, 0, 0, 1 | 8);
  EXPECT_EQ(pixel(3, 1), 0x80FF0000u);
}

TEST_F(LineTest, FarAndInvalidCoordinatesNeverWriteOutsideTheImage) {
  image(16, 16, 256);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Ends held at +-2^30: the clipping still finds the crossing of the diagonal.
  rt_line(0, 0, 1e20f, 1e20f, 1, 0, 0, 1 | 8);
  for (int i = 0; i < 16; i++) EXPECT_EQ(pixel(i, i), 1u) << i;
  EXPECT_EQ(lit_pixels(), 16);
  clear();
  const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 1073741824.0f, -1073741824.0f, 0, 8};
  for (float a : values)
    for (float b : values)
      for (float c : values) {
        rt_line(a, b, c, 8, 2, 0, 0, 1 | 8);
        rt_line(b, a, 8, c, 2, 1, 0x1234, 1 | 8 | 16);
        rt_line(a, c, b, 4, 2, 2, 0, 1 | 8);
      }
  EXPECT_EQ(take_error(), 0);
  // (Writes outside the buffer would be caught by the address sanitizer build.)
  EXPECT_GT(lit_pixels(), 0);
}

TEST_F(LineTest, Errors) {
  rt_line(0, 0, 1, 1, 1, 0, 0, 1);  // the start-up text screen
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  image(4, 4, 256);
  rt_line(0, 0, 1, 1, 1, 3, 0, 1);
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(lit_pixels(), 0);
  pending_error = ERR_OVERFLOW;  // a pending error: nothing happens
  rt_line(0, 0, 3, 3, 1, 0, 0, 1 | 8);
  EXPECT_EQ(take_error(), ERR_OVERFLOW);
  EXPECT_EQ(lit_pixels(), 0);
}

}  // namespace

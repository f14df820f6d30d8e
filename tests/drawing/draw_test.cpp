// DRAW: moves and their lengths (scale, angle, aspect), B and N, colours, absolute and
// relative M, P filling from the turtle's pixel, numbers of any length, and the errors
// (including the refused variable references).
#include "tests/drawing/drawing_fixture.h"

namespace {

using DrawTest = DrawingTest;

void draw(const std::string &commands) {
  uint32_t mark = bstr_temp_mark();
  rt_draw(bstr_from_text(commands.data(), static_cast<int32_t>(commands.size())));
  bstr_free_temporaries(mark, 0);
}

double pen_x() { return rt_point(2, 0, 0); }
double pen_y() { return rt_point(3, 0, 0); }

struct MoveCase {
  const char *name;
  int32_t mode;
  const char *commands;
  double x, y;  // the pen afterwards, from (100, 100)
};

const MoveCase MOVES[] = {
    {"U10 moves up", 12, "U10", 100, 90},
    {"each direction, default length 1", 12, "UDLRLR", 100, 100},
    {"diagonals", 12, "E5F5G5H5", 100, 100},
    {"E3", 12, "E3", 103, 97},
    {"S8 doubles", 12, "S8R10", 120, 100},
    {"S2 halves", 12, "S2D10", 100, 105},
    {"TA90 turns U to the left", 12, "TA90U10", 90, 100},
    {"A1 as well", 12, "A1U10", 90, 100},
    {"A2 turns R around", 12, "A2R7", 93, 100},
    {"TA90 in SCREEN 2 counts the aspect", 2, "TA90U10", 76, 100},
    {"R in SCREEN 2 is one pixel a unit", 2, "R10", 110, 100},
    {"absolute M", 12, "M30,40", 30, 40},
    {"relative M", 12, "M+5,-7", 105, 93},
    {"relative M with a minus", 12, "M-5,7", 95, 107},
    {"blanks, tabs, semicolons and lower case", 12, " u 4;\tr 3 ; ", 103, 96},
    {"B moves without drawing", 12, "BU10", 100, 90},
    {"N draws and stays", 12, "NU10R1", 101, 100},
    {"decimal lengths", 12, "U2.5U2.5", 100, 95},
    {"negative lengths", 12, "U-3", 100, 103},
};

TEST_F(DrawTest, MovesEndWhereTheyShould) {
  for (const MoveCase &c : MOVES) {
    SCOPED_TRACE(c.name);
    screen(c.mode);
    rt_view(0, 0, 0, 0, 0, 0, 0);  // VIEW resets the turtle's angle and scale
    rt_pset(100, 100, 0, 0);
    draw(c.commands);
    EXPECT_EQ(take_error(), 0);
    EXPECT_NEAR(pen_x(), c.x, 1e-3);
    EXPECT_NEAR(pen_y(), c.y, 1e-3);
  }
}

TEST_F(DrawTest, LinesAndColours) {
  image(12, 8, 256);
  rt_pset(1, 6, 1, 2);  // the pen, and draw_colour 1
  // U5 in colour 1; R4 in 2; F2 in 3 from (5,1); a blank move to (9,3); D2 drawn from
  // there without moving; E1 from (9,3).
  draw("U5 C2 R4 C3 F2 BR2 ND2 E1");
  EXPECT_EQ(joined(whole_picture()),
            joined({"............", ".22223......", ".#....3...3.", ".#.....3.3..", ".#.......3..",
                    ".#.......3..", ".#..........", "............"}));
  EXPECT_EQ(dest_image->draw_colour, 3u);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(DrawTest, PaintFillsFromTheTurtlesPixel) {
  screen(12);
  rt_pset(100, 100, 0, 0);
  draw("C14 R20 D10 L20 U10 BF2 P4,14");
  EXPECT_EQ(pixel(101, 101), 4u);
  EXPECT_EQ(pixel(119, 109), 4u);
  EXPECT_EQ(pixel(99, 99), 0u);
  EXPECT_EQ(pixel(100, 100), 14u);
  EXPECT_EQ(dest_image->draw_colour, 4u);
  // Under a WINDOW far from the origin a world coordinate holds pixels only to about 40
  // pixels (a float near 1e6 steps by 1/16, times a scale of 639): a point taken back to
  // world coordinates and mapped again would miss the box. P starts at the pixel itself.
  clear();
  rt_window(1000000, 1000000, 1000001, 1000001, 1 | 2);
  draw("C14 BM100,100 R20 D10 L20 U10 BF1 P2,14");
  int32_t painted = 0;
  for (int y = 95; y < 116; y++)
    for (int x = 95; x < 126; x++) painted += pixel(x, y) == 2;
  EXPECT_EQ(painted, 19 * 9);
  EXPECT_EQ(pixel(105, 105), 2u);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(DrawTest, HugeNumbersAreHeld) {
  image(16, 16, 256);
  rt_pset(8, 8, 0, 2);
  dest_image->draw_colour = 1;
  // Up and down by lengths held at 2^32: the column through the whole image.
  draw("U99999999999999999999999999999999999999999999 D12345678901234567890.5 D1e40");
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(pen_y(), 9 - 40);  // "D1e40" is D1, then E40
  draw("BM8,-4294967200 D99999999999999999999.9");
  for (int y = 0; y < 16; y++) EXPECT_EQ(pixel(8, y), 1u) << y;
  draw("TA1e300U" + std::string(400, '9') + "S" + std::string(400, '9') + "R9");
  EXPECT_EQ(take_error(), 0);
  draw("C99999999999999");  // a colour beyond 32 bits is held, not wrapped
  EXPECT_EQ(take_error(), 0);
}

struct ErrorCase {
  const char *commands;
};

const ErrorCase ERRORS[] = {
    {"Q"},
    {"C1.5"},
    {"C-1"},
    {"C"},
    {"S-1"},
    {"A4"},
    {"A1.5"},
    {"M10"},
    {"M10,"},
    {"M,5"},
    {"T5"},
    {"TA"},
    {"P1"},
    {"P1,2.5"},
    {"U+"},
    {"U-."},
    {"U=\x01\x02\x03"},
    {"X\x01\x02\x03"},
    {"C=\x14\x00\x00"},
    {"R10Z"},
};

TEST_F(DrawTest, Errors) {
  draw("U1");  // text screen
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  for (const ErrorCase &c : ERRORS) {
    SCOPED_TRACE(c.commands);
    screen(12);
    draw(c.commands);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  }
  // The moves before the error are drawn; the pen follows them.
  screen(12);
  rt_pset(10, 10, 0, 0);
  draw("R5 Q R5");
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(pixel(15, 10), 15u);
  EXPECT_EQ(pixel(16, 10), 0u);
}

}  // namespace

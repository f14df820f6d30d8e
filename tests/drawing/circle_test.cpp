// CIRCLE: a small circle's extreme points and symmetry, the mode's aspect, arcs and their
// complement, radius lines, radius 0, huge radii whose work is bounded by the viewport, and
// the errors.
#include <cmath>
#include <limits>

#include "tests/drawing/drawing_fixture.h"

namespace {

using CircleTest = DrawingTest;
constexpr double PI = 3.141592653589793;

TEST_F(CircleTest, ARadiusFiveCircleMatchesItsPicture) {
  image(13, 13, 256);
  rt_circle(6, 6, 5, 1, 0, 0, 0, 2);
  // Eight steps a quarter (5 x 2 pi / 4 + 0.5 = 8.35): the points (5,0) (5,-1) (5,-2)
  // (4,-3) (4,-4) (3,-4) (2,-5) (1,-5) (0,-5); thinning drops (4,-4), which lies within
  // one pixel of (4,-3), for (3,-4). The quarter mirrored four ways:
  EXPECT_EQ(
      joined(whole_picture()),
      joined({".............", "....#####....", "...#.....#...", "..#.......#..", ".#.........#.",
              ".#.........#.", ".#.........#.", ".#.........#.", ".#.........#.", "..#.......#..",
              "...#.....#...", "....#####....", "............."}));
}

TEST_F(CircleTest, ExtremePointsAndFourWaySymmetry) {
  screen(12);
  for (int r : {1, 2, 7, 10, 33, 120}) {
    SCOPED_TRACE(r);
    clear();
    rt_circle(320, 240, r, 14, 0, 0, 0, 2);
    EXPECT_EQ(pixel(320 + r, 240), 14u);
    EXPECT_EQ(pixel(320 - r, 240), 14u);
    EXPECT_EQ(pixel(320, 240 - r), 14u);
    EXPECT_EQ(pixel(320, 240 + r), 14u);
    EXPECT_EQ(pixel(320 + r + 1, 240), 0u);
    EXPECT_EQ(pixel(320, 240 - r - 1), 0u);
    int lit = 0;
    for (int y = 240 - r - 2; y <= 240 + r + 2; y++)
      for (int x = 320 - r - 2; x <= 320 + r + 2; x++) {
        uint32_t p = pixel(x, y);
        lit += p != 0;
        EXPECT_EQ(p, pixel(640 - x, y)) << x << "," << y;
        EXPECT_EQ(p, pixel(x, 480 - y)) << x << "," << y;
        double d = std::hypot(x - 320, y - 240);
        if (p) {
          EXPECT_LE(std::fabs(d - r), 1.0) << x << "," << y;
        }
      }
    EXPECT_EQ(lit, lit_pixels());
    EXPECT_GE(lit, 4 * r);  // a closed ring: at least one pixel per column and row step
  }
  EXPECT_EQ(dest_image->draw_colour, 14u);
  EXPECT_EQ(rt_point(2, 0, 0), 320);  // the pen is the centre
}

TEST_F(CircleTest, AspectByModeAndGiven) {
  screen(13);  // aspect 5/6: a radius of 12 is 10 pixels high
  rt_circle(100, 100, 12, 15, 0, 0, 0, 0);
  EXPECT_EQ(pixel(112, 100), 15u);
  EXPECT_EQ(pixel(88, 100), 15u);
  EXPECT_EQ(pixel(100, 90), 15u);
  EXPECT_EQ(pixel(100, 110), 15u);
  EXPECT_EQ(pixel(100, 88), 0u);
  screen(12);
  rt_circle(100, 100, 12, 15, 0, 0, 2, 2 | 16);  // aspect 2: half as wide
  EXPECT_EQ(pixel(106, 100), 15u);
  EXPECT_EQ(pixel(100, 88), 15u);
  EXPECT_EQ(pixel(112, 100), 0u);
  rt_circle(300, 100, 12, 15, 0, 0, -0.5, 2 | 16);  // -1 < a < 0: height (a + 1) r
  EXPECT_EQ(pixel(312, 100), 15u);
  EXPECT_EQ(pixel(300, 94), 15u);
}

TEST_F(CircleTest, ArcsComplementsAndRadiusLines) {
  screen(12);
  // Start 3/2 pi, end 1/2 pi: the arc through angle 0, the right half.
  rt_circle(100, 100, 20, 15, 3 * PI / 2, PI / 2, 0, 2 | 4 | 8);
  EXPECT_EQ(pixel(120, 100), 15u);
  EXPECT_EQ(pixel(80, 100), 0u);
  EXPECT_EQ(pixel(100, 80), 15u);
  EXPECT_EQ(pixel(100, 120), 15u);
  // (A pending point is plotted with the angle reached when it is plotted, so the top
  // and bottom may reach one pixel past the centre column.)
  for (int y = 70; y <= 130; y++)
    for (int x = 70; x < 99; x++) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
  // Start 0, end pi: the upper half only.
  clear();
  rt_circle(100, 100, 20, 15, 0, PI, 0, 2 | 4 | 8);
  EXPECT_EQ(pixel(100, 80), 15u);
  EXPECT_EQ(pixel(100, 120), 0u);
  for (int y = 102; y <= 130; y++)
    for (int x = 70; x <= 130; x++) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
  // A negative start draws the radius line to it: -pi, end 2 pi is the lower half and a
  // line from the centre to the left end.
  clear();
  rt_circle(100, 100, 20, 15, -PI, 2 * PI, 0, 2 | 4 | 8);
  for (int x = 80; x <= 100; x++) EXPECT_EQ(pixel(x, 100), 15u) << x;
  EXPECT_EQ(pixel(101, 100), 0u);  // no line to the end
  EXPECT_EQ(pixel(100, 120), 15u);
  EXPECT_EQ(pixel(100, 80), 0u);
  // Both negative: a sector with two radius lines (to 0 and to pi/2).
  clear();
  rt_circle(100, 100, 20, 15, -1e-9, -PI / 2, 0, 2 | 4 | 8);
  for (int i = 0; i <= 19; i++) {
    EXPECT_EQ(pixel(100 + i, 100), 15u) << i;
    EXPECT_EQ(pixel(100, 100 - i), 15u) << i;
  }
  EXPECT_EQ(pixel(100, 120), 0u);
}

TEST_F(CircleTest, RadiusZeroPlotsTheCentre) {
  screen(12);
  rt_circle(50, 60, 0, 3, 0, 0, 0, 2);
  EXPECT_EQ(pixel(50, 60), 3u);
  EXPECT_EQ(lit_pixels(), 1);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(CircleTest, HugeRadiiAreBoundedByTheViewport) {
  screen(12);
  // Centre 2^24 below row 240, radius 2^24: the top of the circle is row 240, flat to
  // within a hundredth of a pixel across the screen. Twenty-six million points a quarter,
  // of which only those near the screen are computed.
  rt_circle(320, 240 + 16777216.0, 16777216.0, 5, 0, 0, 0, 2);
  for (int x = 0; x < 640; x++) EXPECT_EQ(pixel(x, 240), 5u) << x;
  EXPECT_EQ(lit_pixels(), 640);
  // A circle around the screen, and radii of any size: nothing to draw, no error, no hang.
  clear();
  for (double r : {1e6, 1e9, 1e12, 1e30, 1e300, -1e9, std::numeric_limits<double>::infinity()})
    rt_circle(320, 240, r, 5, 0, 0, 0, 2);
  EXPECT_EQ(lit_pixels(), 0);
  // A flat ellipse of radius 1e12 crossing the screen: only its visible part is walked.
  rt_circle(320, 240, 1e12, 6, 0, 0, 1e-10, 2 | 16);
  EXPECT_GT(lit_pixels(), 600);
  EXPECT_EQ(take_error(), 0);
}

TEST_F(CircleTest, Errors) {
  rt_circle(1, 1, 1, 1, 0, 0, 0, 0);  // text screen
  EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL);
  screen(12);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    double radius, start, end, aspect;
    int32_t passed;
  } bad[] = {
      {10, 7, 1, 0, 4 | 8},     // start beyond 2 pi
      {10, 1, -6.5, 0, 4 | 8},  // end beyond 2 pi
      {nan, 0, 0, 0, 0},        // NaN radius
      {10, nan, 1, 0, 4 | 8},  {10, 1, nan, 0, 4 | 8}, {10, 0, 0, nan, 16},
  };
  for (auto &c : bad) {
    rt_circle(100, 100, c.radius, 15, c.start, c.end, c.aspect, 2 | c.passed);
    EXPECT_EQ(take_error(), ERR_ILLEGAL_FUNCTION_CALL) << c.radius << " " << c.start;
  }
  EXPECT_EQ(lit_pixels(), 0);
  rt_circle(100, 100, 10, 15, 2 * PI, 0, 0, 2 | 4 | 8);  // 2 pi itself is allowed
  EXPECT_EQ(take_error(), 0);
}

}  // namespace

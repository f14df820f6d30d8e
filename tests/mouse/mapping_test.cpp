// Window pixels onto the display image: the mapping arithmetic and the x/y functions on a
// text page, a pixel page, a stretched window, a window smaller than the frame and a full
// screen with bars.
#include <cmath>

#include "tests/mouse/mouse_fixture.h"

namespace {

using MouseMappingTest = MouseTest;

TEST(MouseMapArithmetic, CoordinatesThroughOffsetScaleAndLimit) {
  struct Case {
    int32_t coordinate, offset;
    float scale;
    int32_t max, expected;
  };
  const Case cases[] = {
      {0, 0, 1.0f, 639, 0},
      {639, 0, 1.0f, 639, 639},
      {700, 0, 1.0f, 639, 639},
      {-5, 0, 1.0f, 639, 0},
      {2, 0, 0.5f, 639, 1},
      {3, 0, 0.5f, 639, 1},
      {1279, 0, 0.5f, 639, 639},
      {80, -80, 1.0f, 639, 0},
      {79, -80, 1.0f, 639, 0},
      {719, -80, 1.0f, 639, 639},
      {800, -80, 1.0f, 639, 639},
      // a window half the frame's size: its last pixel reaches the frame's last two
      {319, 0, 2.0f, 639, 638},
      {320, 0, 2.0f, 639, 639},
      // 640 frame pixels over 1000 window pixels: the scale is single precision, and the
      // product rounds to the pixel the window shows there
      {25, 0, 640.0f / 1000.0f, 639, 16},
      {999, 0, 640.0f / 1000.0f, 639, 639},
      {32767, 32767, 65535.0f, 639, 639},  // no overflow before the limit
      {-32768, -32768, 65535.0f, 639, 0},
      {5, 0, 1.0f, 0, 0},
      {5, 0, 1.0f, -1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mouse_map_coordinate(c.coordinate, c.offset, c.scale, c.max), c.expected)
        << c.coordinate << " " << c.offset << " " << c.scale << " " << c.max;
  EXPECT_EQ(mouse_map_coordinate(10, 0, std::nanf(""), 639), 0);
}

TEST(MouseMapArithmetic, AxesSpreadTheFrameOverMinusOneToOne) {
  struct Case {
    int32_t coordinate, offset;
    float scale;
    int32_t max;
    float expected;
  };
  const Case cases[] = {
      {0, 0, 1.0f, 639, -1.0f},
      {639, 0, 1.0f, 639, 1.0f},
      {-50, 0, 1.0f, 639, -1.0f},
      {900, 0, 1.0f, 639, 1.0f},
      {1279, 0, 0.5f, 639, 1.0f},
      {0, 0, 1.0f, 2, -1.0f},
      {1, 0, 1.0f, 2, 0.0f},
      {2, 0, 1.0f, 2, 1.0f},
      // a left bar of 80 pixels: the frame's left edge lies at window x 80
      {80, -80, 1.0f, 639, -1.0f},
      {719, -80, 1.0f, 639, 1.0f},
      // a frame of a single pixel has no spread (and no division by zero)
      {0, 0, 1.0f, 0, 0.0f},
      {10, 0, 1.0f, 0, 0.0f},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(mouse_map_axis(c.coordinate, c.offset, c.scale, c.max), c.expected)
        << c.coordinate << " " << c.offset << " " << c.scale << " " << c.max;
}

TEST_F(MouseMappingTest, TheMappingIsReadBackWhole) {
  const MouseMapping m{-32, -16, 0.625f, 0.75f, 319, 199};
  mouse_mapping_store(m);
  const MouseMapping r = mouse_mapping_load();
  EXPECT_EQ(r.offset_x, -32);
  EXPECT_EQ(r.offset_y, -16);
  EXPECT_EQ(r.scale_x, 0.625f);
  EXPECT_EQ(r.scale_y, 0.75f);
  EXPECT_EQ(r.max_x, 319);
  EXPECT_EQ(r.max_y, 199);
}

// A text page reports the cell's centre, nudged so that rounding gives the cell's number:
// x = 0 lies in column 1 (0.501, as 0.5 would round to 0), x = 8 in column 2 (1.5).
TEST_F(MouseMappingTest, TextPageColumnsAndRows) {
  on_glut_passive_motion(0, 0);
  on_glut_passive_motion(8, 16);
  on_glut_passive_motion(16, 32);
  on_glut_passive_motion(639, 399);
  on_glut_passive_motion(2000, 2000);
  const float expected[][2] = {
      {0.501f, 0.501f}, {1.5f, 1.5f}, {2.501f, 2.501f}, {80.375f, 25.4375f}, {80.375f, 25.4375f}};
  for (const auto &e : expected) {
    ASSERT_TRUE(next());
    next();
    EXPECT_FLOAT_EQ(rt_mouse_x(), e[0]);
    EXPECT_FLOAT_EQ(rt_mouse_y(), e[1]);
  }
}

TEST_F(MouseMappingTest, EveryTextPixelRoundsToItsOwnCell) {
  for (int32_t x = 0; x < 640; ++x) {
    on_glut_passive_motion(x, x % 400);
    drain();
    ASSERT_EQ(std::nearbyint(rt_mouse_x()), x / 8 + 1) << x;
    ASSERT_EQ(std::nearbyint(rt_mouse_y()), (x % 400) / 16 + 1) << x;
  }
}

// With an 8 x 8 font the same window has more rows, and a wider text screen than the frame
// shown (the presenter has not caught up yet) is still limited to the page.
TEST_F(MouseMappingTest, TextPageFollowsTheFontAndThePageSize) {
  screen_text_resize(80, 50);
  ASSERT_EQ(take_error(), 0);
  ASSERT_EQ(display_image->size_y, 50);
  mouse_mapping_store(unscaled(640, 400));
  on_glut_passive_motion(8, 8);
  drain();
  EXPECT_FLOAT_EQ(rt_mouse_y(), 1.5f);
  on_glut_passive_motion(8, 399);
  drain();
  EXPECT_FLOAT_EQ(rt_mouse_y(), 50.375f);
}

TEST_F(MouseMappingTest, PixelPageReportsPixels) {
  screen(12);
  mouse_mapping_store(unscaled(640, 480));
  const int32_t points[][4] = {
      {0, 0, 0, 0}, {17, 33, 17, 33}, {639, 479, 639, 479}, {700, 600, 639, 479}, {-3, -3, 0, 0}};
  for (const auto &p : points) {
    on_glut_passive_motion(p[0], p[1]);
    drain();
    EXPECT_EQ(rt_mouse_x(), float(p[2]));
    EXPECT_EQ(rt_mouse_y(), float(p[3]));
  }
}

// A 640 x 480 frame stretched over a 1280 x 960 window: two window pixels per frame pixel.
TEST_F(MouseMappingTest, StretchedWindow) {
  screen(12);
  mouse_mapping_store(MouseMapping{0, 0, 0.5f, 0.5f, 639, 479});
  const int32_t points[][4] = {{0, 0, 0, 0},
                               {1, 1, 0, 0},
                               {640, 480, 320, 240},
                               {1279, 959, 639, 479},
                               {1300, 1000, 639, 479}};
  for (const auto &p : points) {
    on_glut_passive_motion(p[0], p[1]);
    drain();
    EXPECT_EQ(rt_mouse_x(), float(p[2]));
    EXPECT_EQ(rt_mouse_y(), float(p[3]));
  }
}

// A window smaller than its frame (320 x 240 for 640 x 480): its far edge reaches the
// frame's far edge.
TEST_F(MouseMappingTest, ShrunkWindowReachesTheWholeFrame) {
  screen(12);
  mouse_mapping_store(MouseMapping{0, 0, 2.0f, 2.0f, 639, 479});
  on_glut_passive_motion(319, 239);
  drain();
  EXPECT_EQ(rt_mouse_x(), 638.0f);
  EXPECT_EQ(rt_mouse_y(), 478.0f);
  on_glut_passive_motion(400, 400);
  drain();
  EXPECT_EQ(rt_mouse_x(), 639.0f);
  EXPECT_EQ(rt_mouse_y(), 479.0f);
}

// Full screen 1280 x 1024 with square pixels: the 640 x 480 frame is drawn 1280 x 960
// with bars of 32 rows above and below.
TEST_F(MouseMappingTest, FullScreenWithBars) {
  screen(12);
  mouse_mapping_store(MouseMapping{0, -32, 0.5f, 0.5f, 639, 479});
  const int32_t points[][4] = {{0, 32, 0, 0},
                               {0, 10, 0, 0},
                               {1279, 991, 639, 479},
                               {640, 512, 320, 240},
                               {600, 1020, 300, 479}};
  for (const auto &p : points) {
    on_glut_passive_motion(p[0], p[1]);
    drain();
    EXPECT_EQ(rt_mouse_x(), float(p[2])) << p[0] << "," << p[1];
    EXPECT_EQ(rt_mouse_y(), float(p[3])) << p[0] << "," << p[1];
  }
}

TEST_F(MouseMappingTest, MoveChecksThePositionAgainstThePage) {
  struct Case {
    float x, y;
    bool legal;
  };
  const Case text_cases[] = {{0.5f, 0.5f, true}, {80.5f, 25.5f, true},     {40, 12, true},
                             {0.49f, 1, false},  {1, 0.4f, false},         {80.6f, 1, false},
                             {1, 25.6f, false},  {std::nanf(""), 1, false}};
  for (const Case &c : text_cases) {
    rt_mouse_move(c.x, c.y);
    EXPECT_EQ(take_error(), c.legal ? 0 : ERR_ILLEGAL_FUNCTION_CALL) << c.x << "," << c.y;
  }
  screen(12);
  const Case pixel_cases[] = {{0, 0, true},       {639, 479, true},         {320.5f, 2, true},
                              {639.5f, 0, false}, {0, 480, false},          {-1, 0, false},
                              {0, -0.5f, false},  {1, std::nanf(""), false}};
  for (const Case &c : pixel_cases) {
    rt_mouse_move(c.x, c.y);
    EXPECT_EQ(take_error(), c.legal ? 0 : ERR_ILLEGAL_FUNCTION_CALL) << c.x << "," << c.y;
  }
  // The pointer is not moved: no event appears.
  EXPECT_EQ(drain(), 0);
  rt_mouse_show();
  rt_mouse_hide();
  EXPECT_EQ(drain(), 0);
  EXPECT_EQ(take_error(), 0);
}

}  // namespace

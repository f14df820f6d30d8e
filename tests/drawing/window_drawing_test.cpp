// The drawing statements seen from outside: drawing_program draws lines, circles and
// painted shapes on SCREEN 12, and the window captured under the X display shows them in
// their palette colours at the places they were drawn. fixtures/screen12_drawing.png is
// the page the program draws (written by `drawing_program file.png`), for people to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

namespace {

const std::string program = DRAWING_PROGRAM;

struct Capture {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  uint32_t at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (static_cast<uint32_t>(rgb[i]) << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  }
  int count(int x1, int y1, int x2, int y2, uint32_t colour) const {
    int n = 0;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) n += at(x, y) == colour;
    return n;
  }
};

constexpr uint32_t YELLOW = 0xFFFF55, LIGHT_RED = 0xFF5555, LIGHT_BLUE = 0x5555FF, WHITE = 0xFFFFFF,
                   LIGHT_MAGENTA = 0xFF55FF, LIGHT_CYAN = 0x55FFFF, CYAN = 0x00AAAA,
                   LIGHT_GREEN = 0x55FF55, BLACK = 0x000000;

// What the program drew, checked on a capture.
std::string check(const Capture &c) {
  std::string bad;
  auto expect = [&](bool ok, const std::string &what) {
    if (!ok) bad += what + "; ";
  };
  expect(c.at(20, 20) == YELLOW && c.at(300, 200) == YELLOW && c.at(160, 110) == YELLOW,
         "yellow line");
  expect(c.at(20, 200) == LIGHT_GREEN && c.at(24, 197) == BLACK && c.at(28, 195) == LIGHT_GREEN,
         "styled line");
  expect(c.count(10, 10, 310, 10, WHITE) == 301 && c.count(10, 210, 310, 210, WHITE) == 301, "box");
  expect(c.at(560, 120) == LIGHT_RED && c.at(400, 120) == LIGHT_RED && c.at(480, 40) == LIGHT_RED &&
             c.at(480, 200) == LIGHT_RED,
         "circle's extreme points");
  expect(c.at(480, 80) == LIGHT_MAGENTA && c.count(441, 125, 519, 165, LIGHT_MAGENTA) == 0,
         "upper half circle");
  expect(c.count(101, 301, 249, 419, LIGHT_BLUE) == 149 * 119 &&
             c.count(90, 290, 260, 299, LIGHT_BLUE) == 0,
         "painted box");
  expect(c.count(401, 301, 499, 399, CYAN) == 99 * 99 && c.at(400, 300) == LIGHT_CYAN,
         "DRAW box painted");
  return bad;
}

using DrawingWindow = ProgramWindowTest;

TEST_F(DrawingWindow, Screen12ShowsLinesCirclesAndPaintedShapes) {
  ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, ProcessOptions{}, &window));
  ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  ASSERT_TRUE(child_wait_stdout(&child, "drawn 0\n", 10000)) << child.out << child.err;
  std::string last = "no capture";
  for (int waited = 0; waited < 5000 && !last.empty(); waited += 100) {
    Capture c;
    if (x_capture_rgb(window, &c.rgb, &c.width, &c.height) && c.width == 640 && c.height == 480)
      last = check(c);
    if (!last.empty()) usleep(100000);
  }
  EXPECT_EQ(last, "");
}

}  // namespace

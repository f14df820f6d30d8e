// The real pointer over the runtime's window: xdotool moves it, drags with a button held,
// clicks the left, right and middle buttons, turns the wheel and moves it relatively
// (the raw-motion path) under the X display, and mouse_program prints what the mouse
// functions and the device list report: text cells, SCREEN 12 pixels and a stretched
// window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

namespace {

const std::string program = MOUSE_PROGRAM;

class WindowMouse : public ProgramWindowTest {
 protected:
  // Starts the program, waits for its first frame and places the window at the screen's
  // origin (without a window manager it starts one pixel off screen), so every window
  // pixel can be pointed at.
  void start(const std::string &mode) {
    ProcessOptions options;
    options.args = {mode};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
    ASSERT_TRUE(child_wait_stdout(&child, "ready ", 10000)) << child.out << child.err;
    ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  }
  std::string id() const { return std::to_string(window); }

  bool move(int x, int y) {
    return xdotool({"mousemove", "--window", id(), std::to_string(x), std::to_string(y)});
  }

  // Moves the pointer to (x, y) and waits for the line it makes; everything the program
  // prints after it belongs to what the test does next.
  void settle_at(int x, int y, const std::string &line) {
    for (int tries = 0; tries < 3; ++tries) {
      ASSERT_TRUE(move(x + 3, y + 3));  // away first: a pointer already there makes no event
      ASSERT_TRUE(move(x, y));
      if (child_wait_stdout(&child, line + "\n", 3000)) break;
    }
    ASSERT_NE(child.out.find(line + "\n"), std::string::npos) << child.out;
    usleep(200000);
    child_poll(&child);
    mark = child.out.size();
  }
  // The lines with the prefix printed since settle_at, once the last one expected arrived.
  std::vector<std::string> since_mark(const std::string &prefix, const std::string &last) {
    EXPECT_TRUE(child_wait_stdout(&child, prefix + last + "\n", 10000)) << child.out.substr(mark);
    usleep(200000);  // anything printed after the last expected line shows up too
    child_poll(&child);
    return output_lines_with(child.out.substr(mark), prefix);
  }

  size_t mark = 0;
};

// Buttons, the wheel and a drag on SCREEN 12: positions are frame pixels; button 2 of the
// mouse functions is the right button and 3 the middle one; every click and wheel step is
// two events, every motion two as well.
TEST_F(WindowMouse, ButtonsWheelAndDragOnAPixelScreen) {
  start("screen12");
  ASSERT_NO_FATAL_FAILURE(settle_at(100, 50, "ev 100.000 50.000 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(xdotool({"click", "1", "click", "3", "click", "2", "click", "4", "click", "5"}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(move(200, 150));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  const std::vector<std::string> events = since_mark("ev ", "200.000 150.000 0 0 0 0 0.000 0.000");
  const std::string at = "100.000 50.000 ", to = "200.000 150.000 ", still = " 0.000 0.000";
  EXPECT_EQ(events, (std::vector<std::string>{
                        at + "-1 0 0 0" + still, at + "0 0 0 0" + still,  // left
                        at + "0 -1 0 0" + still, at + "0 0 0 0" + still,  // right
                        at + "0 0 -1 0" + still, at + "0 0 0 0" + still,  // middle
                        at + "0 0 0 -1" + still, at + "0 0 0 0" + still,  // wheel up
                        at + "0 0 0 1" + still, at + "0 0 0 0" + still,   // wheel down
                        at + "-1 0 0 0" + still,                          // drag
                        to + "-1 0 0 0" + still, to + "-1 0 0 0" + still, to + "0 0 0 0" + still}));
}

// A drag leaving the window reports positions beyond its edges, which the mouse
// functions hold at the frame's last pixel.
TEST_F(WindowMouse, ADragOutsideTheWindowStopsAtTheFramesEdge) {
  start("screen12");
  ASSERT_NO_FATAL_FAILURE(settle_at(600, 400, "ev 600.000 400.000 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(move(900, 700));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  const std::vector<std::string> events = since_mark("ev ", "639.000 479.000 0 0 0 0 0.000 0.000");
  EXPECT_EQ(events,
            (std::vector<std::string>{
                "600.000 400.000 -1 0 0 0 0.000 0.000", "639.000 479.000 -1 0 0 0 0.000 0.000",
                "639.000 479.000 -1 0 0 0 0.000 0.000", "639.000 479.000 0 0 0 0 0.000 0.000"}));
}

// A relative move goes through the window layer's raw motion: one event carries the
// movement at the position before it, one follows without it.
TEST_F(WindowMouse, RelativeMotionReachesTheMovementFunctions) {
  start("screen12");
  ASSERT_NO_FATAL_FAILURE(settle_at(300, 200, "ev 300.000 200.000 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(xdotool({"mousemove_relative", "--", "7", "-5"}));
  const std::vector<std::string> events = since_mark("ev ", "307.000 195.000 0 0 0 0 0.000 0.000");
  const std::vector<std::string> raw = {"300.000 200.000 0 0 0 0 7.000 -5.000",
                                        "300.000 200.000 0 0 0 0 0.000 0.000"};
  const std::vector<std::string> moved = {"307.000 195.000 0 0 0 0 0.000 0.000",
                                          "307.000 195.000 0 0 0 0 0.000 0.000"};
  // The raw notification and the pointer's motion travel separately; either may come
  // first, but each keeps its own pair together.
  std::vector<std::string> raw_first = raw, moved_first = moved;
  raw_first.insert(raw_first.end(), moved.begin(), moved.end());
  moved_first.insert(moved_first.end(), {"307.000 195.000 0 0 0 0 7.000 -5.000",
                                         "307.000 195.000 0 0 0 0 0.000 0.000"});
  EXPECT_TRUE(events == raw_first || events == moved_first) << ::testing::PrintToString(events);
}

// The 80 x 25 text screen in a 640 x 400 window: cell centres, nudged so that rounding
// gives the column and row.
TEST_F(WindowMouse, TextScreenCells) {
  start("text");
  ASSERT_NO_FATAL_FAILURE(settle_at(100, 50, "ev 13.000 3.625 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(move(0, 0));
  ASSERT_TRUE(move(8, 16));
  ASSERT_TRUE(move(639, 399));
  ASSERT_TRUE(xdotool({"click", "1"}));
  const std::vector<std::string> events = since_mark("ev ", "80.375 25.438 0 0 0 0 0.000 0.000");
  EXPECT_EQ(events,
            (std::vector<std::string>{
                "0.501 0.501 0 0 0 0 0.000 0.000", "0.501 0.501 0 0 0 0 0.000 0.000",
                "1.500 1.500 0 0 0 0 0.000 0.000", "1.500 1.500 0 0 0 0 0.000 0.000",
                "80.375 25.438 0 0 0 0 0.000 0.000", "80.375 25.438 0 0 0 0 0.000 0.000",
                "80.375 25.438 -1 0 0 0 0.000 0.000", "80.375 25.438 0 0 0 0 0.000 0.000"}));
}

// SCREEN 12 stretched over a 1280 x 960 window: two window pixels per frame pixel, and the
// window's far corner is the frame's.
TEST_F(WindowMouse, StretchedWindowMapsOntoTheFrame) {
  start("stretch");
  ASSERT_TRUE(xdotool({"windowsize", id(), "1280", "960"}));
  ASSERT_TRUE(child_wait_stdout(&child, "resized 1280 960\n", 10000)) << child.out;
  usleep(300000);  // the presenter draws at the new size and records its mapping
  ASSERT_NO_FATAL_FAILURE(settle_at(640, 480, "ev 320.000 240.000 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(move(3, 5));
  ASSERT_TRUE(move(1279, 959));
  ASSERT_TRUE(xdotool({"click", "3"}));
  const std::vector<std::string> events = since_mark("ev ", "639.000 479.000 0 0 0 0 0.000 0.000");
  EXPECT_EQ(events,
            (std::vector<std::string>{
                "1.000 2.000 0 0 0 0 0.000 0.000", "1.000 2.000 0 0 0 0 0.000 0.000",
                "639.000 479.000 0 0 0 0 0.000 0.000", "639.000 479.000 0 0 0 0 0.000 0.000",
                "639.000 479.000 0 -1 0 0 0.000 0.000", "639.000 479.000 0 0 0 0 0.000 0.000"}));
}

// Shrunk to 320 x 240, the window shows every second frame pixel, and its last pixel
// still reaches the frame's far corner rather than stopping at the window's size.
TEST_F(WindowMouse, ShrunkWindowReachesTheFramesFarCorner) {
  start("stretch");
  ASSERT_TRUE(xdotool({"windowsize", id(), "320", "240"}));
  ASSERT_TRUE(child_wait_stdout(&child, "resized 320 240\n", 10000)) << child.out;
  usleep(300000);
  ASSERT_NO_FATAL_FAILURE(settle_at(100, 100, "ev 200.000 200.000 0 0 0 0 0.000 0.000"));
  ASSERT_TRUE(move(319, 239));
  const std::vector<std::string> events = since_mark("ev ", "638.000 478.000 0 0 0 0 0.000 0.000");
  EXPECT_EQ(events, (std::vector<std::string>{"638.000 478.000 0 0 0 0 0.000 0.000",
                                              "638.000 478.000 0 0 0 0 0.000 0.000"}));
}

// The mouse device: button changes, axes from -1 at the frame's first pixel to +1 at its
// last, and a wheel step as -1 then 0.
TEST_F(WindowMouse, TheMouseDevice) {
  start("devices");
  ASSERT_NO_FATAL_FAILURE(settle_at(10, 10, "dev 2 0 0 0 0 -0.969 -0.958 0.000"));
  ASSERT_TRUE(move(0, 0));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(move(639, 479));
  ASSERT_TRUE(xdotool({"click", "4", "click", "3"}));
  const std::vector<std::string> states = since_mark("dev ", "2 0 0 0 0 1.000 1.000 0.000");
  EXPECT_EQ(states, (std::vector<std::string>{
                        "2 0 0 0 0 -1.000 -1.000 0.000",  // moved
                        "2 -1 0 0 -1 -1.000 -1.000 0.000", "2 0 0 0 1 -1.000 -1.000 0.000",  // left
                        "2 0 0 0 0 1.000 1.000 0.000",                                     // moved
                        "2 0 0 0 0 1.000 1.000 -1.000", "2 0 0 0 0 1.000 1.000 0.000",     // wheel
                        "2 0 0 -1 0 1.000 1.000 0.000", "2 0 0 0 0 1.000 1.000 0.000"}));  // right
}

}  // namespace

// WIDTH and the palette statements seen in a real window: image_program runs under the X
// display; its window's size and its captured pixels, read back as text or colours, show
// what the statements did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"
#include "tests/support/window_text.h"

namespace {

// Path of the program under test, supplied by the build as IMAGE_PROGRAM.
const std::string program = IMAGE_PROGRAM;

class ImageWindow : public ProgramWindowTest {
 protected:
  // Besides the base setup, forbids error lines from the child and, unless the test was skipped,
  // makes the work folder the program watches for its go files.
  void SetUp() override {
    ProgramWindowTest::SetUp();
    forbid_error_lines = true;
    if (!IsSkipped()) make_work_folder("image_window");
  }
  // Starts the program with the scenario and the work folder as its two arguments, and moves its
  // window to the screen origin before any capture.
  void start(const std::string &scenario) {
    ProcessOptions options;
    options.args = {scenario, folder};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
    ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  }
  // Creating goN lets the program pass its matching wait; the stream is closed at the end of the
  // statement, so the file is complete when the child looks.
  void go(int n) { std::ofstream(folder + "/go" + std::to_string(n)) << "go\n"; }
  // Captures the window until accept() holds (the display runs on its own pace); the last
  // capture stays in rgb / width / height.
  bool capture_until(const std::function<bool()> &accept, int timeout_ms = 5000) {
    // Polls every 50 ms, so the default 5000 ms allows about 100 captures; a failed capture or a
    // false accept() waits and tries again.
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      if (x_capture_rgb(window, &rgb, &width, &height) && accept()) return true;
      usleep(50000);
    }
    return false;
  }
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
};

TEST_F(ImageWindow, WidthRebuildsTheTextScreenAndTheWindowFollows) {
  start("width");
  ASSERT_TRUE(child_wait_stdout(&child, "step 80x50\n", 10000)) << child.out << child.err;
  std::vector<std::string> rows;
  EXPECT_TRUE(capture_until([&] {
    // 80 columns by 50 rows in a 640 x 400 window give 8 x 8 pixel cells, read with font 8.
    rows = window_text_rows(rgb, width, height, 8, 80, 50);
    return width == 640 && height == 400 && rows.size() == 50 && rows[0] == "top of fifty" &&
           rows[49] == "row fifty";
  })) << width
      << "x" << height << "\n"
      << window_rows_dump(rows);

  go(1);
  ASSERT_TRUE(child_wait_stdout(&child, "step 40x25\n", 10000)) << child.out;
  EXPECT_TRUE(capture_until([&] {
    // 40 x 25 cells in the same 640 x 400 window are 16 x 16 pixels each, read with font 17.
    rows = window_text_rows(rgb, width, height, 17, 40, 25);
    return width == 640 && height == 400 && rows.size() == 25 && rows[0] == "wide" &&
           rows[24] == "row 25";
  })) << width
      << "x" << height << "\n"
      << window_rows_dump(rows);

  go(2);
  ASSERT_TRUE(child_wait_stdout(&child, "step 80x43\n", 10000)) << child.out;
  EXPECT_TRUE(capture_until([&] {
    rows = window_text_rows(rgb, width, height, 14, 80, 43);
    // With font 14 the 43 rows need 43 x 14 = 602 pixels, so the window grows to 640 x 602, which
    // the window's own size confirms below.
    return width == 640 && height == 602 && rows.size() == 43 && rows[42] == "row 43";
  })) << width
      << "x" << height << "\n"
      << window_rows_dump(rows);
  int w = 0, h = 0;
  ASSERT_TRUE(x_window_size(window, &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 602);
}

TEST_F(ImageWindow, PaletteAndColourRegistersChangeTheShownColours) {
  start("palette");
  ASSERT_TRUE(child_wait_stdout(&child, "step red\n", 10000)) << child.out << child.err;
  uint32_t seen = 0;
  EXPECT_TRUE(capture_until([&] {
    // The centre pixel is only read once the capture has the 320 x 200 size of SCREEN 13; a corner
    // pixel is checked too, so the whole background must have changed.
    seen = width == 320 && height == 200 ? window_pixel(rgb, width, 160, 100) : 0;
    return seen == 0xFF0000u && window_pixel(rgb, width, 5, 5) == 0xFF0000u;
  })) << std::hex
      << seen << " " << std::dec << width << "x" << height;
  go(1);
  ASSERT_TRUE(child_wait_stdout(&child, "step green\n", 10000)) << child.out;
  EXPECT_TRUE(capture_until([&] {
    seen = width == 320 && height == 200 ? window_pixel(rgb, width, 160, 100) : 0;
    return seen == 0x00FF00u && window_pixel(rgb, width, 315, 195) == 0x00FF00u;
  })) << std::hex
      << seen;
}

}  // namespace

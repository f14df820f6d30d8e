// A loaded font seen in a real window: font_program prints "HH  HH" in DejaVuSansMono on a
// SCREEN 12 page and on the text screen; the captured window shows ink in the cells of the
// letters and none in the blank cells between them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"
#include "tests/support/window_text.h"

namespace {

const std::string program = FONT_PROGRAM;

class FontWindow : public ProgramWindowTest, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    forbid_error_lines = true;
  }
  // Lit pixels (not black) in the cell of the first row at column col.
  int cell_ink(int col, int cell_w) {
    int n = 0;
    for (int y = 0; y < 16; y++)
      for (int x = col * cell_w; x < (col + 1) * cell_w; x++)
        n += window_pixel(rgb, width, x, y) != 0;
    return n;
  }

  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
};

TEST_P(FontWindow, TheLettersInkTheirCellsOnly) {
  const std::string scenario = GetParam();
  ProcessOptions options;
  options.args = {scenario};
  ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
  ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  ASSERT_TRUE(child_wait_stdout(&child, "font ", 10000)) << child.out << child.err;
  ASSERT_TRUE(child_wait_stdout(&child, "\n", 10000)) << child.out;
  const int cell_w = std::atoi(child.out.substr(child.out.find("font ") + 5).c_str());
  ASSERT_GT(cell_w, 4);
  const int want_w = scenario == "text" ? 80 * cell_w : 640;
  const int want_h = scenario == "text" ? 400 : 480;
  std::vector<int> ink(6);
  bool seen = false;
  for (int waited = 0; waited < 5000 && !seen; waited += 50) {
    if (x_capture_rgb(window, &rgb, &width, &height) && width == want_w && height == want_h) {
      for (int c = 0; c < 6; c++) ink[c] = cell_ink(c, cell_w);
      seen = ink[0] > 20 && ink[1] > 20 && ink[2] == 0 && ink[3] == 0 && ink[4] > 20 &&
             ink[5] > 20 && cell_ink(6, cell_w) == 0;
    }
    if (!seen) usleep(50000);
  }
  EXPECT_TRUE(seen) << width << "x" << height << " ink " << ink[0] << " " << ink[1] << " " << ink[2]
                    << " " << ink[3] << " " << ink[4] << " " << ink[5];
}

INSTANTIATE_TEST_SUITE_P(Screens, FontWindow, ::testing::Values("screen12", "text"));

}  // namespace

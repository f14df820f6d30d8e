// INPUT and LINE INPUT with real keys: input_program runs under the X display, xdotool
// types into its window, and the test judges the values the program stored and its
// window read back as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"
#include "tests/support/window_text.h"

namespace {

const std::string program = INPUT_PROGRAM;

struct Screen {
  const char *scenario;
  int rows;  // text rows of the window (font 16)
};

class InputWindow : public ProgramWindowTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (IsSkipped()) return;
    forbid_error_lines = true;
    ProcessOptions options;
    options.args = {GetParam().scenario};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
    ASSERT_NO_FATAL_FAILURE(move_window_to_origin(window));
  }
  // The window's text rows once accept() holds for them (or the last reading).
  std::vector<std::string> screen_until(
      const std::function<bool(const std::vector<std::string> &)> &accept) {
    std::vector<std::string> rows;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    for (int waited = 0; waited < 5000; waited += 50) {
      if (x_capture_rgb(window, &rgb, &w, &h)) {
        rows = window_text_rows(rgb, w, h, 16, 80, GetParam().rows);
        if (accept(rows)) break;
      }
      usleep(50000);
    }
    return rows;
  }
  void ask(const std::string &name) {
    ASSERT_TRUE(child_wait_stdout(&child, "ask " + name + "\n", 10000)) << child.out << child.err;
  }
};

TEST_P(InputWindow, TypedLinesAreCheckedEchoedAndStored) {
  ask("n");
  // 40000 would overflow an INTEGER: the fourth zero is refused; the cursor keys and F1
  // do nothing; Backspace takes back the third zero before the 7.
  ASSERT_TRUE(
      x_send_keys(window, {"Left", "F1", "4", "0", "0", "0", "0", "BackSpace", "7", "Return"}));
  ASSERT_TRUE(child_wait_stdout(&child, "n=4007\n", 10000)) << child.out;

  ask("line");
  ASSERT_TRUE(
      x_send_keys(window, {"1", "comma", "quotedbl", "2", "quotedbl", "space", "3", "Return"}));
  ASSERT_TRUE(child_wait_stdout(&child, "line=[1,\"2\" 3]\n", 10000)) << child.out;

  ask("ab");
  // A quoted field keeps its comma; after the closing quote only a comma may follow (the
  // 9 is refused); the SINGLE field refuses a minus after its digits.
  ASSERT_TRUE(x_send_keys(window, {"quotedbl", "4", "comma", "space", "5", "quotedbl", "9", "comma",
                                   "1", "period", "5", "minus", "Return"}));
  ASSERT_TRUE(child_wait_stdout(&child, "a=[4, 5] b=1.5\n", 10000)) << child.out;

  ask("l");
  // "1234" fills row 10 to its last column; the refused minus and then "5": the 5 goes
  // to the next row, the 4 stays.
  ASSERT_TRUE(x_send_keys(window, {"1", "2", "3", "4", "minus", "5", "Return"}));
  ASSERT_TRUE(child_wait_stdout(&child, "l=12345\ndone\n", 10000)) << child.out;

  const std::vector<std::string> expected = {"n? 4007",
                                             "line? 1,\"2\" 3",
                                             "a$, b? \"4, 5\",1.5",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             std::string(76, '.') + "1234",
                                             "5"};
  std::vector<std::string> rows = screen_until([&](const std::vector<std::string> &r) {
    return r.size() >= expected.size() &&
           std::vector<std::string>(r.begin(), r.begin() + long(expected.size())) == expected;
  });
  ASSERT_GE(rows.size(), expected.size()) << window_rows_dump(rows);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + long(expected.size())), expected)
      << window_rows_dump(rows);
  for (size_t i = expected.size(); i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Screens, InputWindow,
                         ::testing::Values(Screen{"text", 25}, Screen{"graphics", 30}),
                         [](const ::testing::TestParamInfo<Screen> &info) {
                           return std::string(info.param.scenario);
                         });

}  // namespace

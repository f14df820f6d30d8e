// CALL ABSOLUTE in a whole program under the X display: INT 33h function 3 against the
// real pointer moved and pressed by xdotool, the real "X86 Error" box and exit code 86 with
// the program's open file flushed, the exit code a zero opcode takes from address 0, and
// the close button ending a routine that never returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

namespace {

const std::string PROGRAM = MEMORY_PROGRAM;

// The base kills the program after each test and fails it on a sanitizer report.
class CallAbsoluteProcess : public ProgramWindowTest {
 protected:
  void start(const std::vector<std::string> &args) {
    ProcessOptions options;
    options.args = args;
    start_program_window(&child, PROGRAM, options, &window);
  }
  static bool xdotool(const std::vector<std::string> &args) {
    ProcessOptions options;
    options.args = args;
    options.timeout_ms = 20000;
    return run_process("/usr/bin/xdotool", options).exit_code == 0;
  }
  // Moves the pointer over the window and waits for the routine's answer.
  void expect_mouse(int x, int y, const std::string &answer) {
    for (int tries = 0; tries < 3; ++tries) {
      ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x + 3),
                           std::to_string(y + 3)}));
      ASSERT_TRUE(xdotool(
          {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)}));
      if (child_wait_stdout(&child, answer + "\n", 3000)) return;
    }
    FAIL() << "no \"" << answer << "\"; output:\n" << child.out;
  }
  unsigned long find_box(const std::string &title) {
    for (int i = 0; i < 300; i++) {
      ProcessOptions search;
      search.args = {
          "search", "--all",          "--onlyvisible", "--pid", std::to_string(child.pid),
          "--name", "^" + title + "$"};
      ProcessResult r = run_process("/usr/bin/xdotool", search);
      if (r.exit_code == 0 && !r.out.empty()) return std::stoul(r.out);
      usleep(50000);
    }
    return 0;
  }
};

TEST_F(CallAbsoluteProcess, MouseStatusFollowsTheRealPointerInScreen13) {
  ASSERT_NO_FATAL_FAILURE(start({"mouse", "13"}));
  ASSERT_TRUE(child_wait_stdout(&child, "ready 320 200\n", 10000)) << child.out << child.err;
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(window), "0", "0"}));
  int w = 0, h = 0;
  ASSERT_TRUE(x_window_size(window, &w, &h));
  // The window may show the 320 x 200 frame enlarged; the routine sees frame pixels, x
  // doubled to the driver's 640 positions.
  const int x = 120 * w / 320, y = 80 * h / 200;
  ASSERT_NO_FATAL_FAILURE(expect_mouse(x, y, "m 0 240 80"));
  ASSERT_TRUE(xdotool({"mousedown", "3"}));
  EXPECT_TRUE(child_wait_stdout(&child, "m 2 240 80\n", 5000)) << child.out;
  ASSERT_TRUE(xdotool({"mouseup", "3"}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  EXPECT_TRUE(child_wait_stdout(&child, "m 1 240 80\n", 5000)) << child.out;
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
}

TEST_F(CallAbsoluteProcess, MouseStatusOnTheTextScreen) {
  ASSERT_NO_FATAL_FAILURE(start({"mouse", "0"}));
  ASSERT_TRUE(child_wait_stdout(&child, "ready 640 400\n", 10000)) << child.out << child.err;
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(window), "0", "0"}));
  ASSERT_NO_FATAL_FAILURE(expect_mouse(100, 50, "m 0 100 25"));
}

TEST_F(CallAbsoluteProcess, UnknownOpcodeBoxThenExit86WithTheFileWritten) {
  char path[] = "/tmp/x86_box_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_NO_FATAL_FAILURE(start({"unknown", path}));
  const unsigned long box = find_box("X86 Error");
  ASSERT_NE(box, 0ul) << child.err;
  ASSERT_TRUE(x_send_keys(box, {"Return"}));
  ProcessResult r = child_wait(&child, 15000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 86);
  EXPECT_EQ(r.out.find("returned"), std::string::npos);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept\r\n");
  unlink(path);
}

TEST_F(CallAbsoluteProcess, ZeroOpcodeExitsWithTheByteAtAddressZero) {
  ASSERT_NO_FATAL_FAILURE(start({"zero", "57"}));
  ProcessResult r = child_wait(&child, 15000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 57);
}

TEST_F(CallAbsoluteProcess, TheCloseButtonEndsARoutineThatNeverReturns) {
  ASSERT_NO_FATAL_FAILURE(start({"loop"}));
  ASSERT_TRUE(child_wait_stdout(&child, "looping\n", 10000)) << child.err;
  usleep(100000);
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 15000);
  ASSERT_TRUE(r.exited) << (r.timed_out ? "still running" : "signal");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("returned"), std::string::npos);
}

}  // namespace

#include "tests/support/program_window.h"

void start_program_window(Child *child, const std::string &program, const ProcessOptions &options,
                          unsigned long *window) {
  ASSERT_TRUE(child_start(child, program, options));
  *window = x_find_window_of_pid(child->pid, 10000);
  ASSERT_NE(*window, 0ul) << "no window; stderr: " << child->err;
  ASSERT_TRUE(x_wait_mapped(*window, 10000));
}

void ProgramWindowTest::SetUp() {
  if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
}

void ProgramWindowTest::TearDown() {
  child_kill(&child);
  // A sanitizer build reports its findings on the program's stderr.
  EXPECT_EQ(child.err.find("Sanitizer"), std::string::npos) << child.err;
}

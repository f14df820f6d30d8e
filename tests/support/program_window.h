// Window tests that run a program on the runtime as a child process under the X display.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

// Starts program as *child and waits until its window is mapped; *window receives it. A
// fatal failure when it does not start or shows no window (callers wrap the call in
// ASSERT_NO_FATAL_FAILURE).
void start_program_window(Child *child, const std::string &program, const ProcessOptions &options,
                          unsigned long *window);

// Moves the window to the screen's origin: without a window manager it starts one pixel off
// screen, and captures and pointer positions want every window pixel on the screen.
void move_window_to_origin(unsigned long window);

// The rest of every line of a program's output that starts with prefix, in order.
std::vector<std::string> output_lines_with(const std::string &out, const std::string &prefix);

// Fails the current test when a sanitizer or UBSan report stands in the child's stderr.
void expect_no_sanitizer_report(const Child &child);

// Base of such tests: skipped without an X display; after each test the child is killed, a
// sanitizer report on its standard error fails the test, so does an "error N" line on its
// standard output when forbid_error_lines is set, and the work folder (if one was made) is
// removed.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes a fresh folder under /tmp named after prefix as `folder` (fatal on failure).
  void make_work_folder(const std::string &prefix);

  Child child;
  unsigned long window = 0;
  std::string folder;
  bool forbid_error_lines = false;
};

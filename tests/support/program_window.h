// Window tests that run a program on the runtime as a child process under the X display.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

// Starts program as *child and waits until its window is mapped; *window receives it. A
// fatal failure when it does not start or shows no window (callers wrap the call in
// ASSERT_NO_FATAL_FAILURE).
void start_program_window(Child *child, const std::string &program, const ProcessOptions &options,
                          unsigned long *window);

// Base of such tests: skipped without an X display; after each test the child is killed
// and a sanitizer report on its standard error fails the test.
class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Child child;
  unsigned long window = 0;
};

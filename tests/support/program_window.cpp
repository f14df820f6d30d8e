/*
 * Helpers and the base fixture for window tests that run a runtime program as a child process.
 * They start the child and wait for its mapped window, move that window, filter the child's output
 * lines, and check its standard error and output when each test ends.
 */
#include "tests/support/program_window.h"

#include <cstdlib>
#include <sstream>

void start_program_window(Child *child, const std::string &program, const ProcessOptions &options,
                          unsigned long *window) {
  ASSERT_TRUE(child_start(child, program, options));
  *window = x_find_window_of_pid(child->pid, 10000);
  ASSERT_NE(*window, 0ul) << "no window; stderr: " << child->err;
  ASSERT_TRUE(x_wait_mapped(*window, 10000));
}

void move_window_to_origin(unsigned long window) {
  ASSERT_TRUE(xdotool({"windowmove", "--sync", std::to_string(window), "0", "0"}));
}

std::vector<std::string> output_lines_with(const std::string &out, const std::string &prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

void expect_no_sanitizer_report(const Child &child) {
  for (const char *report : {"Sanitizer", "runtime error:"})
    EXPECT_EQ(child.err.find(report), std::string::npos) << child.err;
}

void ProgramWindowTest::SetUp() {
  if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
}

void ProgramWindowTest::make_work_folder(const std::string &prefix) {
  std::string pattern = "/tmp/" + prefix + "_XXXXXX";
  // mkdtemp overwrites the six X characters in the string's own buffer, so pattern holds the
  // created path afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder = pattern;
}

void ProgramWindowTest::TearDown() {
  child_kill(&child);
  // A sanitizer build reports its findings on the program's stderr.
  expect_no_sanitizer_report(child);
  if (forbid_error_lines) {
    EXPECT_EQ(child.out.find("error "), std::string::npos) << child.out;
  }
  // The folder is removed through the shell with the path in single quotes, and the result of the
  // command is not checked.
  if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

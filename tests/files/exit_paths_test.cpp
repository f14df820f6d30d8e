// Nothing written is lost however a program ends: the window's close button or Break in
// the middle of a writing loop, END, an untrapped error (exit 99) and a critical error.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/support.h"

namespace {

const std::string PROGRAM = FILES_PROGRAM_PATH;

struct TempFile {
  std::string dir, path;
  TempFile() {
    char pattern[] = "/tmp/files_exit_XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/out.txt";
  }
  ~TempFile() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  std::string read() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

// The file holds "line 1" .. "line n" with CR LF, complete; returns n (-1 when not so).
int complete_lines(const std::string &text) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    std::string expected = "line " + std::to_string(n + 1) + "\r\n";
    if (text.compare(at, expected.size(), expected) != 0) return -1;
    at += expected.size();
    n++;
  }
  return n;
}

TEST(FilesExitPaths, UntrappedErrorAndCriticalErrorFlushTheFiles) {
  for (const char *mode : {"untrapped", "critical"}) {
    TempFile file;
    ProcessOptions options;
    options.args = {mode, file.path};
    options.env_unset = {"DISPLAY"};
    ProcessResult r = run_process(PROGRAM, options);
    ASSERT_TRUE(r.exited) << mode;
    EXPECT_EQ(r.exit_code, std::string(mode) == "untrapped" ? 99 : 0) << mode << r.err;
    EXPECT_EQ(complete_lines(file.read()), 500) << mode;
  }
}

enum class Interruption { CLOSE_BUTTON, BREAK, SIGNAL };

// Starts the writing loop, interrupts it with the close button, with Break or with a
// signal, and checks that every line up to where it stopped is in the file.
void interrupt_writing_loop(Interruption how, int signal_number = 0) {
  TempFile file;
  Child child;
  ProcessOptions options;
  options.args = {"close", file.path};
  ASSERT_TRUE(child_start(&child, PROGRAM, options));
  ASSERT_TRUE(child_wait_stdout(&child, "wrote 300\n", 20000));
  unsigned long window = x_find_window_of_pid(child.pid, 10000);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(x_wait_mapped(window, 10000));
  if (how == Interruption::BREAK)
    ASSERT_TRUE(x_send_keys(window, {"ctrl+Pause"}));
  else if (how == Interruption::SIGNAL)
    ASSERT_EQ(kill(child.pid, signal_number), 0);
  else
    ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult r = child_wait(&child, 15000);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 0);
  // The last count the program reported was written before the interruption.
  size_t last = r.out.rfind("wrote ");
  ASSERT_NE(last, std::string::npos);
  int reported = std::atoi(r.out.c_str() + last + 6);
  int lines = complete_lines(file.read());
  EXPECT_GE(lines, reported);
  EXPECT_LT(lines, reported + 100);
}

TEST(FilesExitPaths, CloseButtonInMidLoopKeepsEveryLine) {
  if (!x_display_available()) GTEST_SKIP() << "no X display";
  interrupt_writing_loop(Interruption::CLOSE_BUTTON);
}

TEST(FilesExitPaths, BreakInMidLoopKeepsEveryLine) {
  if (!x_display_available()) GTEST_SKIP() << "no X display";
  interrupt_writing_loop(Interruption::BREAK);
}

// kill (SIGTERM), Ctrl+C in the terminal (SIGINT) and the terminal closing (SIGHUP) end the
// program the way the close button does: every line written is in the file, exit code 0.
TEST(FilesExitPaths, SignalsInMidLoopKeepEveryLine) {
  if (!x_display_available()) GTEST_SKIP() << "no X display";
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    interrupt_writing_loop(Interruption::SIGNAL, signal_number);
  }
}

// A program that polls for closes gets the signal as its close request and decides; a
// second signal ends the process at once.
TEST(FilesExitPaths, ASignalReachesAPollingProgramAndASecondOneEndsIt) {
  if (!x_display_available()) GTEST_SKIP() << "no X display";
  TempFile file;
  Child child;
  ProcessOptions options;
  options.args = {"polled", file.path};
  ASSERT_TRUE(child_start(&child, PROGRAM, options));
  ASSERT_TRUE(child_wait_stdout(&child, "wrote 100\n", 20000));
  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  ASSERT_TRUE(child_wait_stdout(&child, "close asked 1\n", 10000));
  // It writes on.
  const size_t asked_at = child.out.find("close asked 1\n");
  bool wrote_on = false;
  for (int i = 0; i < 1000 && !wrote_on && child_running(&child); i++) {
    child_poll(&child);
    wrote_on = child.out.find("wrote ", asked_at) != std::string::npos;
    if (!wrote_on) usleep(10000);
  }
  EXPECT_TRUE(wrote_on) << child.out;
  EXPECT_EQ(child.out.find("close asked", asked_at + 1), std::string::npos) << "asked once";
  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  ProcessResult r = child_wait(&child, 10000);
  EXPECT_FALSE(r.timed_out);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGTERM);
}

TEST(FilesExitPaths, EndClosesTheFilesBeforeItsPrompt) {
  if (!x_display_available()) GTEST_SKIP() << "no X display";
  TempFile file;
  Child child;
  ProcessOptions options;
  options.args = {"end", file.path};
  ASSERT_TRUE(child_start(&child, PROGRAM, options));
  ASSERT_TRUE(child_wait_stdout(&child, "ending\n", 20000));
  unsigned long window = x_find_window_of_pid(child.pid, 10000);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(x_wait_mapped(window, 10000));
  // While END waits for its key the file is already complete.
  int lines = -1;
  for (int i = 0; i < 200 && lines != 500; i++) {
    lines = complete_lines(file.read());
    if (lines != 500) usleep(10000);
  }
  EXPECT_EQ(lines, 500);
  EXPECT_TRUE(child_running(&child)) << "END waits for a key";
  ASSERT_TRUE(x_send_keys(window, {"space"}));
  ProcessResult r = child_wait(&child, 15000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace

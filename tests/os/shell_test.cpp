// SHELL with a real /bin/sh: exit codes, hidden input, inherited descriptors and signals,
// children that are not waited for, and a wait that ends on shutdown.
#include <signal.h>

#include <dirent.h>
#include <chrono>
#include <thread>

#include "runtime/runtime.h"
#include "tests/os/os_fixture.h"

namespace {

using ShellTest = OsTest;

// Children of this process that have ended but were never collected.
int zombie_children() {
  // Each thread of this process lists its children in /proc. A child is counted when its stat
  // state, the character two past the last ')', is Z. The last ')' is used because the command
  // name in parentheses can itself contain ')' or spaces.
  int zombies = 0;
  DIR *tasks = opendir("/proc/self/task");
  // If /proc/self/task cannot be opened, no threads are read and the count is 0.
  while (dirent *t = tasks ? readdir(tasks) : nullptr) {
    if (t->d_name[0] == '.') continue;
    std::ifstream children(std::string("/proc/self/task/") + t->d_name + "/children");
    int pid;
    while (children >> pid) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
        zombies++;
    }
  }
  if (tasks) closedir(tasks);
  return zombies;
}

template <typename Cond>
bool eventually(Cond cond, int ms = 10000) {
  // Checks every 5 ms until ms has passed, then checks once more, so a late success still counts.
  for (int waited = 0; waited < ms; waited += 5) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

// 127 is the shell's answer for an unknown command, and a death by signal 9 reports 128+9; the
// visible and hidden forms must agree on every case.
TEST_F(ShellTest, WaitingFormsGiveTheExitCode) {
  struct Case {
    const char *command;
    int64_t code;
  } cases[] = {
      {"exit 3", 3},
      {"true", 0},
      {"no_such_command_here_x 2>/dev/null", 127},
      {"kill -9 $$", 128 + 9},
      {"\"/bin/sh\" -c 'exit 7'", 7},  // a quoted program path, then its arguments
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rt_shell_wait(text(c.command)), c.code) << c.command;
    EXPECT_EQ(rt_shell_hidden_wait(text(c.command)), c.code) << c.command;
  }
  EXPECT_EQ(take_error(), 0u);
  // Every wait releases the display hold it took.
  EXPECT_EQ(rt_control.display_hold.load(), DISPLAY_HOLD_NONE);
}

TEST_F(ShellTest, StatementFormsRunTheCommand) {
  rt_shell(text("echo one > a.txt"), 1);
  rt_shell_hidden(text("echo two > b.txt"), SHELL_COMMAND_GIVEN);
  EXPECT_EQ(read_file("a.txt"), "one\n");
  EXPECT_EQ(read_file("b.txt"), "two\n");
  // Hidden commands read nothing: no wait for the test's own input.
  EXPECT_EQ(rt_shell_hidden_wait(text("cat > got.txt; echo $? >> got.txt")), 0);
  EXPECT_EQ(read_file("got.txt"), "0\n");
}

TEST_F(ShellTest, AnInteractiveShellNeedsATerminal) {
  // With a terminal, or with a terminal emulator able to open one, an empty command would start an
  // interactive shell, so the test is skipped.
  if (isatty(0) || access("/usr/bin/x-terminal-emulator", X_OK) == 0)
    GTEST_SKIP() << "an interactive shell would start here";
  // No terminal to share and no terminal window to open: the command cannot run.
  EXPECT_EQ(rt_shell_wait(text("")), 127);
  rt_shell(nullptr, 0);
  rt_shell_nowait(nullptr, 0);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(ShellTest, MissingCommandsOfHiddenFormsAreIllegal) {
  // Hidden forms need a non-empty command, whichever way the hidden and no-wait bits are combined.
  expect_each_raises(
      {
          {"hidden function", [] { rt_shell_hidden_wait(text("")); }},
          {"hidden statement", [] { rt_shell_hidden(nullptr, 0); }},
          {"hidden statement, empty", [] { rt_shell_hidden(text(""), SHELL_COMMAND_GIVEN); }},
          {"no wait hidden", [] { rt_shell_nowait_hidden(text(""), SHELL_COMMAND_GIVEN); }},
          {"no wait, hidden bit", [] { rt_shell_nowait(nullptr, SHELL_HIDDEN); }},
          {"hidden, no-wait bit", [] { rt_shell_hidden(nullptr, SHELL_NO_WAIT); }},
      },
      ERR_ILLEGAL_FUNCTION_CALL);
  pending_error = 0;
}

TEST_F(ShellTest, ChildrenGetNoDescriptorAndDefaultSignals) {
  // Opened without close-on-exec; the probe exits 1 only if the child shell does not have
  // descriptor fd.
  int fd = open((dir + "/held").c_str(), O_RDWR | O_CREAT, 0600);  // inheritable on purpose
  ASSERT_GE(fd, 3);
  std::string probe = "[ -e /proc/$$/fd/" + std::to_string(fd) + " ]";
  EXPECT_EQ(rt_shell_wait(text(probe)), 1);
  close(fd);
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  // SIGINT is ignored in the test process; the child still dies of kill -INT, which shows it
  // starts with default signal handling. The old action is restored right after.
  sigaction(SIGINT, &ignore, &old);
  int64_t code = rt_shell_wait(text("kill -INT $$; exit 0"));
  sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(code, 128 + SIGINT);
}

// None of these three forms waits, so the files are polled for, and the final check shows the
// ended children were collected.
TEST_F(ShellTest, ChildrenNotWaitedForRunAndLeaveNoZombie) {
  rt_shell_nowait_hidden(text("echo a > a.flag"), SHELL_COMMAND_GIVEN);
  rt_shell_nowait(text("echo b > b.flag"), SHELL_COMMAND_GIVEN);
  rt_shell_hidden(text("echo c > c.flag"), SHELL_NO_WAIT | SHELL_COMMAND_GIVEN);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(eventually([&] { return read_file("a.flag") == "a\n"; }));
  EXPECT_TRUE(eventually([&] { return read_file("b.flag") == "b\n"; }));
  EXPECT_TRUE(eventually([&] { return read_file("c.flag") == "c\n"; }));
  EXPECT_TRUE(eventually([] { return zombie_children() == 0; }));
}

// The wait runs on its own thread; the pid file and the requested display hold show that the wait
// has begun before stop_all is set.
TEST_F(ShellTest, ShutdownEndsTheWaitAndReleasesTheDisplay) {
  int64_t code = -1;
  std::thread program(
      [&] { code = rt_shell_wait(text("echo $$ > pid; exec sleep 30 > /dev/null 2>&1")); });
  ASSERT_TRUE(eventually([&] { return read_file("pid").size() > 1; }));
  EXPECT_TRUE(eventually([] { return rt_control.display_hold.load() == DISPLAY_HOLD_REQUESTED; }));
  auto start = std::chrono::steady_clock::now();
  rt_control.stop_all = 1;
  program.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The wait returned 0 well before the 30 s sleep ended, and the display hold was released.
  EXPECT_LT(seconds, 10.0);  // it did not wait for the sleep
  EXPECT_EQ(rt_control.display_hold.load(), DISPLAY_HOLD_NONE);
  EXPECT_EQ(code, 0);
  // exec made the shell's pid the sleep's, so this kills the leftover sleep; stop_all is reset for
  // the other tests.
  kill(std::stoi(read_file("pid")), SIGKILL);
  rt_control.stop_all = 0;
}

}  // namespace

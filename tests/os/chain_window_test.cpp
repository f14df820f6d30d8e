// CHAIN between real programs, and the close button or a signal during a long SHELL.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

class ChainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display";
    char pattern[] = "/tmp/chain_window_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::create_directories(dir + "/a");
    fs::create_directories(dir + "/b");
    fs::copy_file(OS_PROGRAM, dir + "/a/first");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  std::string read(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits for the chained program's report to be complete.
  std::string wait_report(const std::string &path) {
    for (int i = 0; i < 3000; i++) {
      std::string r = read(path);
      if (r.find("MODE=") != std::string::npos && r.back() == '\n' &&
          r.find("SECOND LINE") != std::string::npos)
        return r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read(path);
  }
  static std::vector<std::string> state_files(const std::string &folder) {
    std::vector<std::string> found;
    for (auto &e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("chain", 0) == 0) found.push_back(e.path());
    return found;
  }
  std::string dir;
};

TEST_F(ChainWindowTest, ScreenAndCommandTailReachTheChainedProgram) {
  fs::copy_file(OS_PROGRAM, dir + "/b/second");
  ProcessOptions options;
  options.args = {"chain", "../b/second", "tail", "words"};
  ProcessResult first = run_process(dir + "/a/first", options);
  EXPECT_TRUE(first.exited) << first.err;
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  std::string report = wait_report(dir + "/b/report.txt");
  EXPECT_NE(report.find("COMMAND=tail words\n"), std::string::npos) << report;
  EXPECT_NE(report.find("CWD=" + dir + "/b\n"), std::string::npos) << report;
  EXPECT_NE(report.find("MODE=12\n"), std::string::npos) << report;
  EXPECT_NE(report.find("FIRST PROGRAM WAS HERE\nSECOND LINE\n"), std::string::npos) << report;
  EXPECT_TRUE(state_files(dir + "/a").empty());
  EXPECT_TRUE(state_files(dir + "/b").empty());
}

TEST_F(ChainWindowTest, CompilerBesideTheProgramBuildsAMissingOne) {
  // The stand-in compiler, asked for the program in the running program's folder (a window
  // program, as this one), puts a copy of the program there.
  std::ofstream tarn(dir + "/a/tarn");
  tarn << "#!/bin/sh\n[ \"$#\" = 4 ] && [ \"$1\" = -c ] && [ \"$2\" = -o ] && [ \"$3\" = \"" << dir
       << "/a/third\" ] && [ \"$4\" = \"" << dir
       << "/b/third.bas\" ] && cp \"$(dirname \"$0\")/first\" \"$3\"\n";
  tarn.close();
  fs::permissions(dir + "/a/tarn", fs::perms::owner_all);
  ProcessOptions options;
  options.args = {"chain", dir + "/b/third.bas"};
  ProcessResult first = run_process(dir + "/a/first", options);
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  // The compiled program starts in its own folder and returns to the one CHAIN named.
  std::string report = wait_report(dir + "/b/report.txt");
  EXPECT_NE(report.find("COMMAND=\n"), std::string::npos) << report;
  EXPECT_NE(report.find("SECOND LINE"), std::string::npos) << report;
  EXPECT_TRUE(fs::exists(dir + "/a/third"));
  EXPECT_TRUE(state_files(dir + "/a").empty());
}

TEST_F(ChainWindowTest, FailingChainLeavesNoStateFileAnywhere) {
  ProcessOptions options;
  options.args = {"chain", "../b/none;touch", "x"};
  ProcessResult first = run_process(dir + "/a/first", options);
  EXPECT_NE(first.out.find("chain failed 53"), std::string::npos) << first.out << first.err;
  EXPECT_TRUE(state_files(dir + "/a").empty());
  EXPECT_TRUE(state_files(dir + "/b").empty());
  EXPECT_FALSE(fs::exists(dir + "/a/x"));
}

// Whether the process is still running (a zombie nobody collects has ended).
bool process_running(const std::string &pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t state = line.rfind(')');
  return state != std::string::npos && state + 2 < line.size() && line[state + 2] != 'Z';
}

// The close button or a signal during a long SHELL: the program ends at once, and the
// child it waited for ends with it, with everything that child started.
TEST_F(ChainWindowTest, TheProgramEndsDuringALongShellAndTheChildWithIt) {
  for (const char *how : {"close button", "SIGTERM"}) {
    SCOPED_TRACE(how);
    fs::remove(dir + "/a/shell.pid");
    fs::remove(dir + "/a/sleep.pid");
    Child child;
    ProcessOptions options;
    options.args = {"shell"};
    ASSERT_TRUE(child_start(&child, dir + "/a/first", options));
    ASSERT_TRUE(child_wait_stdout(&child, "shelling", 10000)) << child.err;
    unsigned long window = x_find_window_of_pid(child.pid, 10000);
    ASSERT_NE(window, 0ul);
    for (int i = 0; i < 1000 && read(dir + "/a/sleep.pid").size() < 2; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto id_in = [&](const char *name) {
      std::string text = read(dir + "/a/" + name);
      return text.size() >= 2 ? std::to_string(std::stoi(text)) : std::string();
    };
    const std::string shell = id_in("shell.pid"), sleeper = id_in("sleep.pid");
    ASSERT_FALSE(shell.empty());
    ASSERT_FALSE(sleeper.empty());
    ASSERT_TRUE(process_running(shell) && process_running(sleeper));
    int64_t start = monotonic_us();
    if (std::string(how) == "SIGTERM")
      ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    else
      ASSERT_TRUE(x_send_delete_window(window));
    ProcessResult r = child_wait(&child, 10000);
    double ms = double(monotonic_us() - start) / 1000.0;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out.find("after"), std::string::npos);
    std::printf("%s during SHELL \"sleep 30\": process ended after %.0f ms\n", how, ms);
    // The interpreter and its sleep are gone by the time the program has ended.
    EXPECT_FALSE(process_running(shell)) << "the interpreter, " << shell;
    EXPECT_FALSE(process_running(sleeper)) << "the sleep it started, " << sleeper;
    for (const std::string &pid : {shell, sleeper})
      if (process_running(pid)) kill(std::stoi(pid), SIGKILL);
  }
}

TEST_F(ChainWindowTest, ShellLeavesFullScreenForTheChildAndComesBack) {
  Child child;
  ProcessOptions options;
  options.args = {"fullshell"};
  ASSERT_TRUE(child_start(&child, dir + "/a/first", options));
  ASSERT_TRUE(child_wait_stdout(&child, "child\n", 15000)) << child.out << child.err;
  int before = std::atoi(child.out.c_str() + child.out.find("before ") + 7);
  unsigned long window = x_find_window_of_pid(child.pid, 10000);
  ASSERT_NE(window, 0ul);
  // While the child runs the program is in a window of its own size.
  int w = 0, h = 0;
  for (int i = 0; i < 300 && x_window_size(window, &w, &h) && w != 640; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  std::ofstream(dir + "/a/go") << "";
  ProcessResult r = child_wait(&child, 15000);
  EXPECT_FALSE(r.timed_out);
  size_t after = r.out.find("after ");
  ASSERT_NE(after, std::string::npos) << r.out << r.err;
  // Back in the mode it had before: full screen where the display gave it.
  EXPECT_EQ(std::atoi(r.out.c_str() + after + 6), before) << r.out;
  RecordProperty("full_screen_before_shell", before);
}

}  // namespace

// The X server going away under the game: each run starts a private X server, brings the
// game to one of its states with real keys, kills the server and expects the game to end
// by itself within two seconds, with a message, a non-zero exit code and no crash. The
// test process never connects to these servers itself (it would lose its own connection).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct PrivateServer {
  Child server;
  std::string name;
  bool start() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int number = 600 + int(getpid() % 100);
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
      ++number;
    name = ":" + std::to_string(number);
    ProcessOptions options;
    options.args = {name, "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"};
    if (!child_start(&server, "/usr/bin/Xvfb", options)) return false;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i) usleep(25000);
    usleep(100000);
    return access(socket.c_str(), F_OK) == 0;
  }
  void kill_now() {
    if (server.pid > 0) ::kill(server.pid, SIGKILL);
    child_wait(&server, 5000);
  }
  ~PrivateServer() { child_kill(&server); }
};

// Real key presses on the private server, through xdotool (the keyboard focus follows the
// pointer there, which xdotool moves into the game's window first).
bool keys(const std::string &display, const std::vector<std::string> &names) {
  ProcessOptions find;
  find.env_set = {"DISPLAY=" + display};
  find.timeout_ms = 10000;
  find.args = {"search", "--sync", "--limit", "1", "--name", "Untitled|Hallway"};
  ProcessResult found = run_process("/usr/bin/xdotool", find);
  if (found.exit_code != 0 || found.out.empty()) return false;
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ProcessOptions type = find;
  type.args = {"mousemove", "--window", window, "20", "20", "key", "--delay", "40"};
  for (const std::string &n : names) type.args.push_back(n);
  return run_process("/usr/bin/xdotool", type).exit_code == 0;
}

struct State {
  const char *name;
  std::vector<std::vector<std::string>> steps;  // key groups, each followed by a pause
};

TEST(GameDisplayLost, TheGameEndsPromptlyWithAMessageInEveryState) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  const std::vector<State> states = {
      {"intro", {}},
      {"prompt", {{"space"}}},
      {"help screen", {{"space"}, {"h", "e", "l", "p", "Return"}}},
      {"END's prompt", {{"space"}, {"q", "u", "i", "t", "Return"}}},
  };
  constexpr int RUNS_PER_STATE = 5;
  for (const State &state : states) {
    for (int run = 0; run < RUNS_PER_STATE; ++run) {
      SCOPED_TRACE(std::string(state.name) + ", run " + std::to_string(run + 1));
      PrivateServer server;
      ASSERT_TRUE(server.start()) << "no private X server";
      Child game;
      ProcessOptions options;
      options.env_set = {"DISPLAY=" + server.name};
      ASSERT_TRUE(child_start(&game, HALLWAY_EXE, options));
      usleep(2500000);  // start-up waits for the next calendar second before the intro
      for (const auto &step : state.steps) {
        ASSERT_TRUE(keys(server.name, step)) << "xdotool could not type " << step[0];
        usleep(700000);
      }
      ASSERT_TRUE(child_running(&game)) << "the game ended before the server went away";
      const int64_t killed_us = monotonic_us();
      server.kill_now();
      ProcessResult result = child_wait(&game, 5000);
      const double ended_ms = double(monotonic_us() - killed_us) / 1000.0;
      EXPECT_FALSE(result.timed_out) << "the game hung after the server went away";
      EXPECT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
      EXPECT_NE(result.exit_code, 0);
      EXPECT_LT(ended_ms, 2000.0);
      EXPECT_NE(result.err.find("connection to the X display was lost"), std::string::npos)
          << result.err;
      EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("runtime error:"), std::string::npos) << result.err;
    }
  }
}

}  // namespace

// The game on X servers of its own: one that goes away under it, and one whose window
// manager keeps every window at its own size. Each run starts a private X server; the test
// process never connects to it itself (it would lose its own connection when the server
// goes), but drives it with xdotool, xwininfo and ImageMagick's import.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct PrivateServer {
  Child server;
  std::string name;
  int number = 0;
  bool start(const char *screen = "1024x768x24") {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    number = 600 + int(getpid() % 100);
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
      ++number;
    name = ":" + std::to_string(number);
    ProcessOptions options;
    options.args = {name, "-nolisten", "tcp", "-noreset", "-screen", "0", screen};
    if (!child_start(&server, "/usr/bin/Xvfb", options)) return false;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i) usleep(25000);
    usleep(100000);
    return access(socket.c_str(), F_OK) == 0;
  }
  // A server killed outright leaves its lock file and socket behind; they are removed so
  // that the display number is free again.
  void remove_leftovers() {
    if (number == 0) return;
    unlink(("/tmp/.X" + std::to_string(number) + "-lock").c_str());
    unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
  }
  void kill_now() {
    if (server.pid > 0) ::kill(server.pid, SIGKILL);
    child_wait(&server, 5000);
    remove_leftovers();
  }
  ~PrivateServer() {
    if (child_running(&server)) {
      ::kill(server.pid, SIGTERM);
      child_wait(&server, 5000);
    }
    remove_leftovers();
  }
};

ProcessResult run_on(const std::string &display, const char *exe,
                     const std::vector<std::string> &args) {
  ProcessOptions options;
  options.env_set = {"DISPLAY=" + display};
  options.timeout_ms = 10000;
  options.args = args;
  return run_process(exe, options);
}

// The window's pixels as RGB triples, through ImageMagick's import (a binary PPM).
bool capture(const std::string &display, const std::string &window, std::vector<unsigned char> *rgb,
             int *width, int *height) {
  ProcessResult picture =
      run_on(display, "/usr/bin/import", {"-window", window, "-depth", "8", "ppm:-"});
  int maximum = 0, header = 0;
  if (picture.exit_code != 0 ||
      sscanf(picture.out.c_str(), "P6 %d %d %d%n", width, height, &maximum, &header) != 3)
    return false;
  const size_t start = size_t(header) + 1, size = size_t(*width) * size_t(*height) * 3;
  if (picture.out.size() < start + size) return false;
  rgb->assign(picture.out.begin() + long(start), picture.out.begin() + long(start + size));
  return true;
}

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
  double slowest_ms = 0;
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
      // Two seconds is the aim (reported below); the bound here only tells a prompt end from
      // a hang, so that a busy machine cannot fail it.
      EXPECT_LT(ended_ms, 5000.0);
      slowest_ms = std::max(slowest_ms, ended_ms);
      EXPECT_NE(result.err.find("connection to the X display was lost"), std::string::npos)
          << result.err;
      EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("runtime error:"), std::string::npos) << result.err;
    }
  }
  printf("slowest end after the server went away: %.0f ms\n", slowest_ms);
}

// A window manager that keeps every window at its own size (as a tiling one does, here
// 800 x 600) never grants the frame's 640 x 480: the game draws its screen scaled into the
// window it has, instead of leaving it black.
TEST(GameTilingWindowManager, TheScreenIsDrawnIntoTheSizeTheWindowIsGiven) {
  PrivateServer server;
  ASSERT_TRUE(server.start("1024x768x24")) << "no private X server";
  FixedSizeWindowManager *manager = fixed_size_wm_start(server.name, 800, 600);
  ASSERT_NE(manager, nullptr);
  Child game;
  ProcessOptions options;
  options.env_set = {"DISPLAY=" + server.name};
  ASSERT_TRUE(child_start(&game, HALLWAY_EXE, options));
  usleep(3500000);
  ProcessResult found = run_on(server.name, "/usr/bin/xdotool",
                               {"search", "--sync", "--limit", "1", "--name", "Untitled"});
  ASSERT_EQ(found.exit_code, 0);
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ProcessResult info = run_on(server.name, "/usr/bin/xwininfo", {"-id", window});
  int kept_width = 0, kept_height = 0;
  const size_t w_at = info.out.find("Width:"), h_at = info.out.find("Height:");
  ASSERT_NE(w_at, std::string::npos) << info.out;
  ASSERT_NE(h_at, std::string::npos) << info.out;
  sscanf(info.out.c_str() + w_at, "Width: %d", &kept_width);
  sscanf(info.out.c_str() + h_at, "Height: %d", &kept_height);
  ASSERT_EQ(kept_width, 800) << "the window manager did not keep its size";
  ASSERT_EQ(kept_height, 600);

  // At the prompt the clock changes every frame; two pictures a second apart must differ
  // (a window drawn once and then left stale would not), and the compass line, which
  // ends near the frame's 640th column, must reach beyond it (drawn scaled to the window,
  // not one to one).
  ASSERT_TRUE(keys(server.name, {"space"}));
  usleep(1000000);
  std::vector<unsigned char> first, second;
  int width = 0, height = 0;
  ASSERT_TRUE(capture(server.name, window, &first, &width, &height));
  usleep(1200000);
  ASSERT_TRUE(capture(server.name, window, &second, &width, &height));
  EXPECT_NE(first, second) << "the picture did not change at the prompt";
  size_t lit = 0, lit_beyond_frame = 0;
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    const unsigned char *p = second.data() + i * 3;
    if (p[0] > 64 || p[1] > 64 || p[2] > 64) {
      ++lit;
      if (int(i % size_t(width)) >= 660) ++lit_beyond_frame;
    }
  }
  EXPECT_GT(lit, size_t(width) * size_t(height) / 200) << "the window stayed black";
  EXPECT_GT(lit_beyond_frame, size_t(0)) << "the frame was not scaled to the window";
  child_kill(&game);
  fixed_size_wm_stop(manager);
}

}  // namespace

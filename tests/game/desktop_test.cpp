// The game under what desktops do to its window: the keyboard focus moving to another
// window and back while a modifier is held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/fake_clock.h"
#include "tests/game/game_expect.h"

namespace {

constexpr int SCREEN_MS = 10000;

// Another client's top-level window, mapped for as long as the record lives.
struct OtherWindow {
  unsigned long window = 0;
  bool open() { return (window = x_create_window(700, 10, 200, 150)) != 0; }
  ~OtherWindow() { x_destroy_window(window); }
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
    ASSERT_TRUE(run.start()) << run.child.err;
    ScreenCapture s;
    ASSERT_TRUE(
        run.wait_for([](const ScreenCapture &c) { return is_page(c, INTRO_LINES); }, SCREEN_MS, &s))
        << screen_dump(s);
    ASSERT_TRUE(run.keys({"space"}));
    ASSERT_TRUE(
        run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1); }, SCREEN_MS, &s))
        << screen_dump(s);
  }
  void TearDown() override {
    child_poll(&run.child);
    EXPECT_EQ(run.child.err.find("Sanitizer"), std::string::npos) << run.child.err;
    EXPECT_EQ(run.child.err.find("runtime error:"), std::string::npos) << run.child.err;
  }
  GameRun run;
};

// A modifier pressed in the game and released in another window no longer counts as held
// once the game has the focus again: Enter after it is an Enter, not Alt+Enter.
TEST_F(Desktop, AModifierReleasedInAnotherWindowIsNotHeldAnyMore) {
  OtherWindow other;
  ASSERT_TRUE(other.open());
  const std::string game = std::to_string(run.window), elsewhere = std::to_string(other.window);
  for (const char *modifier : {"alt", "ctrl", "shift"}) {
    SCOPED_TRACE(modifier);
    ASSERT_TRUE(xdotool({"mousemove", "--window", game, "20", "20"}));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", game, "keydown", modifier}));
    ASSERT_TRUE(xdotool({"mousemove", "--window", elsewhere, "20", "20"}));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", elsewhere, "keyup", modifier}));
    usleep(100000);
    ASSERT_TRUE(run.type("help", true));
    ScreenCapture s;
    ASSERT_TRUE(
        run.wait_for([](const ScreenCapture &c) { return is_page(c, HELP_LINES); }, SCREEN_MS, &s))
        << "the command was not taken after " << modifier << " was released elsewhere\n"
        << screen_dump(s);
    for (int attempt = 0; attempt < 5; ++attempt) {
      usleep(200000);
      ASSERT_TRUE(run.keys({"space"}));
      if (run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1); }, 2000, &s))
        break;
    }
    ASSERT_TRUE(is_turn_screen(s, 1)) << screen_dump(s);
  }
}

// Another client claims a size for the window with a made-up event: the game goes on
// drawing at its real size, and letters typed afterwards appear.
TEST_F(Desktop, AMadeUpSizeEventFromAnotherClientChangesNothing) {
  ASSERT_TRUE(x_send_fake_configure(run.window, 300, 200));
  usleep(200000);
  ASSERT_TRUE(run.type("abc", false));
  ScreenCapture s;
  EXPECT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1, "ABC"); },
                           SCREEN_MS, &s))
      << screen_dump(s);
  int width = 0, height = 0;
  ASSERT_TRUE(x_window_size(run.window, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
}

// Sized to one pixel's width while the window lies wholly off-screen (no window manager
// places it, so it starts at -1, -1), it is never drawn; it still comes back to the
// frame's size, and shows the game again.
TEST_F(Desktop, AWindowSizedWhileOffScreenComesBackToTheFramesSize) {
  // Wholly off-screen first, so that no display callback can come between the two steps.
  ASSERT_TRUE(xdotool({"windowmove", std::to_string(run.window), "-1000", "-1"}));
  usleep(300000);
  ASSERT_TRUE(xdotool({"windowsize", std::to_string(run.window), "1", "480"}));
  int width = 0, height = 0;
  for (int i = 0; i < 100; ++i) {
    usleep(50000);
    if (x_window_size(run.window, &width, &height) && width == 640 && height == 480) break;
  }
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  ASSERT_TRUE(xdotool({"windowmove", std::to_string(run.window), "0", "0"}));
  ScreenCapture s;
  EXPECT_TRUE(
      run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1); }, SCREEN_MS, &s))
      << screen_dump(s);
}

// The wall clock stepped forward and back by an hour (an administrator, a time service)
// while the game runs, the monotonic clock untouched: the window goes on taking keys and
// drawing, and the close button still ends the game.
TEST(DesktopClock, TheWindowKeepsGoingWhenTheWallClockSteps) {
  if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
  if (access(FAKETIME_LIBRARY, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
  char offset_file[] = "/tmp/hallway-clock-XXXXXX";
  const int fd = mkstemp(offset_file);
  ASSERT_GE(fd, 0);
  auto set_offset = [&](const char *offset) {
    FILE *f = fopen(offset_file, "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n", offset);
    fclose(f);
  };
  set_offset("+0");
  GameRun run;
  ASSERT_TRUE(run.start(fake_clock_environment(
      {std::string("FAKETIME_TIMESTAMP_FILE=") + offset_file, "FAKETIME_DONT_FAKE_MONOTONIC=1"})))
      << run.child.err;
  ScreenCapture s;
  ASSERT_TRUE(
      run.wait_for([](const ScreenCapture &c) { return is_page(c, INTRO_LINES); }, SCREEN_MS, &s))
      << screen_dump(s);
  // While the intro waits nothing new is composed, so only the window thread's own pacing
  // brings a window resized by somebody else back to the frame's size.
  auto resized_window_comes_back = [&]() {
    if (!xdotool({"windowsize", std::to_string(run.window), "300", "200"})) return false;
    int width = 0, height = 0;
    for (int i = 0; i < 60; ++i) {
      usleep(50000);
      if (x_window_size(run.window, &width, &height) && width == 640 && height == 480) return true;
    }
    return false;
  };
  set_offset("-1h");  // back by an hour, to before the game started
  usleep(1000000);
  EXPECT_TRUE(resized_window_comes_back()) << "after the clock stepped back";
  set_offset("+0");  // and forward again, past the game's start
  usleep(1000000);
  EXPECT_TRUE(resized_window_comes_back()) << "after the clock stepped forward";
  ASSERT_TRUE(run.keys({"space"}));
  EXPECT_TRUE(
      run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1); }, SCREEN_MS, &s))
      << "the window stopped after the clock stepped\n"
      << screen_dump(s);
  ASSERT_TRUE(run.type("abc", false));
  EXPECT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1, "ABC"); },
                           SCREEN_MS, &s))
      << screen_dump(s);
  ASSERT_TRUE(run.close_window());
  EXPECT_EQ(run.wait_exit(5000), 0) << "the close button did not end the game";
  unlink(offset_file);
  close(fd);
}

}  // namespace

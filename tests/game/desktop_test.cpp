// The game under what desktops do to its window: the keyboard focus moving to another
// window and back while a modifier is held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/game/game_expect.h"

namespace {

constexpr int SCREEN_MS = 10000;

// Another client's top-level window, mapped for as long as the record lives.
struct OtherWindow {
  unsigned long window = 0;
  bool open() { return (window = x_create_window(700, 10, 200, 150)) != 0; }
  ~OtherWindow() { x_destroy_window(window); }
};

bool xdotool(const std::vector<std::string> &args) {
  ProcessOptions options;
  options.args = args;
  options.timeout_ms = 10000;
  return run_process("/usr/bin/xdotool", options).exit_code == 0;
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
    ASSERT_TRUE(run.start()) << run.child.err;
    ScreenCapture s;
    ASSERT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_page(c, INTRO_LINES); },
                             SCREEN_MS, &s))
        << screen_dump(s);
    ASSERT_TRUE(run.keys({"space"}));
    ASSERT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_turn_screen(c, 1); },
                             SCREEN_MS, &s))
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
    ASSERT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_page(c, HELP_LINES); },
                             SCREEN_MS, &s))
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

}  // namespace

// Hallway Breakout's Windows build played under wine: the same real key events into the
// window wine creates on the X display, the same captures read back as text, the same
// expectations as the Linux game's own plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/game/game_expect.h"

namespace {

// Wine starts slowly on a busy machine (its server, the prefix): a generous first screen.
constexpr int FIRST_SCREEN_MS = 60000;
constexpr int SCREEN_MS = 15000;

class WineGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_display_available()) GTEST_SKIP() << "no X display: set DISPLAY to run window tests";
    ASSERT_TRUE(run.start()) << run.child.err;
    ScreenCapture s;
    ASSERT_TRUE(run.wait_for([](const ScreenCapture &c) { return is_page(c, INTRO_LINES); },
                             FIRST_SCREEN_MS, &s))
        << screen_dump(s);
    ASSERT_TRUE(run.keys({"space"}));
    expect_turn(1);
  }
  void expect_turn(int room, const std::string &typed = "") {
    ScreenCapture s;
    ASSERT_TRUE(run.wait_for([&](const ScreenCapture &c) { return is_turn_screen(c, room, typed); },
                             SCREEN_MS, &s))
        << "expected room " << room << " with \"" << typed << "\" typed\n"
        << screen_dump(s);
    room_now = room;
  }
  void go(const std::string &command, int to) {
    SCOPED_TRACE("command \"" + command + "\" in room " + std::to_string(room_now));
    ASSERT_TRUE(run.type(command, false));
    ASSERT_NO_FATAL_FAILURE(expect_turn(room_now, command));
    ASSERT_TRUE(run.keys({"Return"}));
    ASSERT_NO_FATAL_FAILURE(expect_turn(to));
  }
  GameRun run;
  int room_now = 1;
};

TEST_F(WineGame, IntroMovesAndQuitWithEndsPrompt) {
  ASSERT_NO_FATAL_FAILURE(go("E", 2));
  ASSERT_NO_FATAL_FAILURE(go("N", 3));
  ASSERT_NO_FATAL_FAILURE(go("S", 2));
  // Letters are upper-cased and Backspace takes the last one back, as on Linux.
  ASSERT_TRUE(run.keys({"w", "x", "BackSpace"}));
  ASSERT_NO_FATAL_FAILURE(expect_turn(2, "W"));
  ASSERT_TRUE(run.keys({"Return"}));
  ASSERT_NO_FATAL_FAILURE(expect_turn(1));

  ASSERT_TRUE(run.type("quit"));
  ScreenCapture s;
  ASSERT_TRUE(
      run.wait_for([&](const ScreenCapture &c) { return c.rows[29] == END_PROMPT; }, SCREEN_MS, &s))
      << screen_dump(s);
  EXPECT_EQ(s.rows[5], std::string(30, ' ') + "Hallway Breakout");
  usleep(300000);
  EXPECT_TRUE(run.running()) << "END's prompt waits for a key";
  ASSERT_TRUE(run.keys({"Return"}));
  EXPECT_EQ(run.wait_exit(15000), 0);
}

TEST_F(WineGame, TheCloseButtonEndsTheGameMidTurn) {
  ASSERT_NO_FATAL_FAILURE(go("E", 2));
  ASSERT_TRUE(run.keys({"n"}));
  ASSERT_NO_FATAL_FAILURE(expect_turn(2, "N"));
  ASSERT_TRUE(run.close_window());
  EXPECT_EQ(run.wait_exit(15000), 0);
}

}  // namespace

// The countdown's text where minutes and seconds change over: at start-up (ten whole minutes
// less the moment since the key press) and just below a whole minute later on. The game runs
// under libfaketime: slowed down, so the first half second after the key press lasts long
// enough to be captured several times, or sped up, so a whole minute comes round sooner.
// Every capture is read as minutes and seconds and held against the time actually left,
// known from the fake clock's rate and the moment the key that started the countdown was sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/fake_clock.h"
#include "tests/game/game_expect.h"

namespace {

constexpr double LIMIT_S = 600;
// How far the frame on screen may lag the moment a capture starts (the pass that drew it, the
// presentation, the key's way into the game), in real seconds; generous for sanitizer builds.
constexpr double FRAME_LAG_S = 1.0;

// Row 2, columns 32-42, as the clock shows it.
struct ClockText {
  std::string text;
  int minutes = 0;
  double seconds = 0;  // with its sign, as printed
  double left() const { return minutes * 60 + seconds; }
};

bool read_clock(const ScreenCapture &screen, ClockText *clock) {
  if (screen.rows.size() < 2) return false;
  const std::string &row = screen.rows[1];
  if (row.size() != 42 || row.find_first_not_of(' ') < 31) return false;
  if (row[35] != ':' || row[38] != '.') return false;
  const std::string minutes = row.substr(32, 3), seconds = row.substr(36, 6);
  char *end = nullptr;
  const long m = std::strtol(minutes.c_str(), &end, 10);
  if (end == minutes.c_str() || *end != '\0') return false;
  const double s = std::strtod(seconds.c_str(), &end);
  if (end == seconds.c_str() || *end != '\0') return false;
  clock->text = row.substr(31);
  clock->minutes = int(m);
  clock->seconds = s;
  return true;
}

// A capture's clock and the real moments around it.
struct Reading {
  ClockText clock;
  int64_t before_us = 0, after_us = 0;
};

// True when `left` lies within half a second below a whole minute.
bool just_below_whole_minute(double left) {
  const double above = std::ceil(left / 60) * 60 - left;
  return above > 0 && above < 0.5;
}

class GameCountdown : public FakeClockGameTest {
 protected:
  // Starts the game with its clock running at `rate` times the real speed and leaves the
  // intro; the countdown starts with that key press.
  void start(const std::string &rate) {
    speed = std::atof(rate.c_str());
    ASSERT_TRUE(run.start(fake_clock_environment({"FAKETIME=+0 x" + rate}))) << run.child.err;
    ScreenCapture s;
    ASSERT_TRUE(
        run.wait_for([](const ScreenCapture &c) { return is_page(c, INTRO_LINES); }, 30000, &s))
        << screen_dump(s);
    key_sent_from_us = monotonic_us();
    ASSERT_TRUE(run.keys({"space"}));
    key_sent_to_us = monotonic_us();
  }

  // The next capture showing room 1 with its clock.
  bool next_reading(Reading *reading) {
    ScreenCapture s;
    reading->before_us = monotonic_us();
    const bool read = run.capture(&s) && is_turn_screen(s, 1) && read_clock(s, &reading->clock);
    reading->after_us = monotonic_us();
    return read;
  }

  // The clock must show the minutes of the time actually left and seconds from 0 to 59.999,
  // and together they must fit the fake clock: at least the time left when the capture
  // ended, at most the time left a frame's lag before it started.
  void check(const Reading &r) {
    const ClockText &c = r.clock;
    const double latest_left =
        LIMIT_S - double(r.after_us - key_sent_from_us) / 1e6 * speed - 0.002;
    const double earliest_left =
        LIMIT_S - std::max(0.0, double(r.before_us - key_sent_to_us) / 1e6 - FRAME_LAG_S) * speed +
        0.002;
    EXPECT_GE(c.seconds, 0.0) << "clock \"" << c.text << "\"";
    EXPECT_LT(c.seconds, 60.0) << "clock \"" << c.text << "\"";
    EXPECT_EQ(c.minutes, int(std::floor(c.left() / 60))) << "clock \"" << c.text << "\"";
    EXPECT_GE(c.left(), latest_left) << "clock \"" << c.text << "\"";
    EXPECT_LE(c.left(), earliest_left) << "clock \"" << c.text << "\"";
  }

  double speed = 1;
  int64_t key_sent_from_us = 0, key_sent_to_us = 0;
  std::vector<std::string> near_whole_minute;  // clock texts seen just below a whole minute
};

// Slowed to a fifth, the first half second of the countdown lasts two and a half real
// seconds: the clock must read nine minutes and nearly sixty seconds, never ten minutes
// and negative seconds.
TEST_F(GameCountdown, AtStartUpTheClockShowsNineMinutesAndNearlySixtySeconds) {
  ASSERT_NO_FATAL_FAILURE(start("0.2"));
  Reading r;
  const int64_t give_up = monotonic_us() + 30000000;
  bool seen = false;
  for (;;) {
    ASSERT_LT(monotonic_us(), give_up) << "the countdown never passed 599.4 seconds";
    if (!next_reading(&r)) {
      ASSERT_FALSE(seen) << "row 2 lost its clock";
      continue;
    }
    seen = true;
    ASSERT_NO_FATAL_FAILURE(check(r));
    if (just_below_whole_minute(r.clock.left())) near_whole_minute.push_back(r.clock.text);
    if (r.clock.left() < LIMIT_S - 0.6) break;
  }
  RecordProperty("clock_texts", ::testing::PrintToString(near_whole_minute));
  EXPECT_FALSE(near_whole_minute.empty()) << "no capture in the first half second";
  ASSERT_TRUE(run.close_window());
  EXPECT_EQ(run.wait_exit(10000), 0);
}

// Twice as fast, a whole minute passes in thirty real seconds and its last half second in a
// quarter of one, not much more than a capture takes in a sanitizer build. So the capture is
// timed: from the clock last read, it is aimed at 0.15 seconds (fake) below the next whole
// minute, after a fresh reading shortly before to keep the aim true. Early is better than
// late: a capture still above the minute is simply followed by another. A miss (a loaded
// machine) tries the next minute.
TEST_F(GameCountdown, JustBelowAWholeMinuteTheClockShowsTheLowerMinute) {
  ASSERT_NO_FATAL_FAILURE(start("2"));
  Reading r;
  bool seen = false;
  for (;;) {
    if (!next_reading(&r)) {
      ASSERT_FALSE(seen) << "row 2 lost its clock";
      ASSERT_LT(monotonic_us() - key_sent_to_us, 30000000) << "no clock after the key press";
      continue;
    }
    seen = true;
    ASSERT_NO_FATAL_FAILURE(check(r));
    const double left = r.clock.left();
    if (just_below_whole_minute(left) && left < LIMIT_S - 30) {
      near_whole_minute.push_back(r.clock.text);
      break;
    }
    ASSERT_GT(left, LIMIT_S - 240) << "no capture within half a second below a whole minute";
    // The next whole minute at or below the time left, and the real moment to aim at.
    const double minute = std::floor(left / 60) * 60;
    const double wait_s = (left - (minute - 0.15)) / speed;
    const double resync_s = 1.5;  // a fresh reading this long before the aimed capture
    const int64_t wake_us =
        r.before_us + int64_t((wait_s > resync_s + 0.5 ? wait_s - resync_s : wait_s) * 1e6);
    const int64_t now_us = monotonic_us();
    if (wake_us > now_us) usleep(useconds_t(wake_us - now_us));
  }
  RecordProperty("clock_texts", ::testing::PrintToString(near_whole_minute));
  ASSERT_TRUE(run.close_window());
  EXPECT_EQ(run.wait_exit(10000), 0);
}

}  // namespace

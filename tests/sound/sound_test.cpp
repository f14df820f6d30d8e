// BEEP, SOUND and the bell, heard through the capture: their tones and lengths, the
// program held for the length in foreground, SOUND's range and its stop, and the silent
// top frequency.
#include <cmath>
#include <string>

#include "tests/sound/sound_fixture.h"
#include "tests/support/screen_text.h"

namespace {

using SoundStatementTest = SoundTest;

TEST_F(SoundStatementTest, BeepIs800HzForAQuarterSecond) {
  rt_beep();
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(waited_ms(), 250);  // held for the bell
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].start_ms(), 0, 0.05);
  EXPECT_NEAR(tones[0].length_ms(), 250, 0.05);
  EXPECT_NEAR(tones[0].frequency, 800, 800 * 0.001);
}

TEST_F(SoundStatementTest, PrintChr7RingsTheBellAndPrintsNothing) {
  const std::string before = screen_text(0);
  print_item(std::string("\a"), 1);
  advance_ms(250);  // the bell's wait sleeps; only the test moves the fake clock
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].length_ms(), 250, 0.05);
  EXPECT_NEAR(tones[0].frequency, 800, 800 * 0.001);
  EXPECT_EQ(screen_text(0), before);
}

struct SoundCase {
  double frequency, ticks, expected_ms;
};

class SoundLengthTest : public SoundTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundLengthTest, PlaysTheFrequencyForTheTicksAndHoldsTheProgramAsLong) {
  const SoundCase c = GetParam();
  rt_sound(c.frequency, c.ticks);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_NEAR(double(waited_ms()), c.expected_ms, 1.0);
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].start_ms(), 0, 0.05);
  EXPECT_NEAR(tones[0].length_ms(), c.expected_ms, c.expected_ms * 0.01);
  EXPECT_NEAR(tones[0].frequency, c.frequency, c.frequency * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Tones, SoundLengthTest,
                         ::testing::Values(SoundCase{440, 18.2, 1000}, SoundCase{37, 9.1, 500},
                                           SoundCase{1000, 1, 1000 / 18.2},
                                           SoundCase{12345.6, 3.64, 200}));

TEST_F(SoundStatementTest, TheTopFrequencyIsSilentButStillTakesItsTime) {
  rt_sound(32767, 18.2);
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(waited_ms(), 1000);
  wait_quiet();
  EXPECT_TRUE(heard().empty());
}

TEST_F(SoundStatementTest, OutOfRangeArgumentsRaiseError5AndPlayNothing) {
  const double bad[][2] = {{36.9, 1},   {32767.5, 1}, {0, 1},   {-440, 1},
                           {440, -0.1}, {440, 65536}, {NAN, 1}, {440, NAN}};
  for (const auto &b : bad) {
    SCOPED_TRACE(std::to_string(b[0]) + ", " + std::to_string(b[1]));
    pending_error = 0;
    rt_sound(b[0], b[1]);
    EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  }
  pending_error = 0;
  EXPECT_EQ(waited_ms(), 0);
  wait_quiet();
  EXPECT_TRUE(heard().empty());
}

TEST_F(SoundStatementTest, DurationZeroStopsTheSoundAndTheMusicQueued) {
  BasicString *mb = bstr_from_cstr("MB");
  rt_play(mb);
  rt_sound(440, 18.2);
  rt_sound(660, 18.2);
  EXPECT_EQ(waited_ms(), 0);  // background: back at once
  EXPECT_EQ(rt_play_function(0), 1);
  advance_ms(300);
  rt_sound(440, 0);
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(rt_play_function(0), 0);
  advance_ms(3000);
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency, 440, 440 * 0.01);
  // Cut at the clock's 300 ms; what had been rendered ahead of the clock still sounds.
  EXPECT_GE(tones[0].length_ms(), 300);
  EXPECT_LT(tones[0].length_ms(), 400);
  // The next SOUND starts at once, not after the notes that were dropped.
  rt_sound(880, 1.82);
  advance_ms(500);
  const std::vector<HeardTone> after = heard();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NEAR(after[1].start_ms(), 3300, 0.05);
  EXPECT_NEAR(after[1].frequency, 880, 880 * 0.01);
  bstr_free(mb);
}

TEST_F(SoundStatementTest, BeepSoundsOverBackgroundMusicWithoutWaitingForIt) {
  BasicString *tune = bstr_from_cstr("MB ML T120 L1 O2 A");  // 110 Hz for two seconds
  rt_play(tune);
  rt_beep();
  EXPECT_EQ(waited_ms(), 250);
  advance_ms(2000);
  // The bell and the note were mixed: the first quarter second is not a plain 110 Hz wave.
  const std::vector<int16_t> mixed = samples_from(0, 250);
  const std::vector<int16_t> plain = samples_from(500, 250);
  int distinct_mixed = 0, distinct_plain = 0;
  for (size_t i = 1; i < mixed.size(); ++i) distinct_mixed += mixed[i] != mixed[i - 1];
  for (size_t i = 1; i < plain.size(); ++i) distinct_plain += plain[i] != plain[i - 1];
  EXPECT_GT(distinct_mixed, 350);  // 800 Hz changes 400 times in 250 ms
  EXPECT_LT(distinct_plain, 60);   // 110 Hz: 55 times
  EXPECT_NEAR(crossing_frequency(plain.data(), int64_t(plain.size())), 110, 1.1);
  bstr_free(tune);
}

}  // namespace

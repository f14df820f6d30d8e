// PLAY and its music macro language heard through the capture: notes, octaves, lengths,
// dots, tempo, articulation, rests, note numbers, foreground and background, the 32-note
// queue, PLAY(n), ON PLAY, the X command and the errors of malformed strings.
#include <cmath>
#include <string>

#include "tests/sound/sound_fixture.h"

namespace {

class PlayTest : public SoundTest {
 protected:
  void play(const std::string &commands) {
    BasicString *s = bstr_from_text(commands.data(), int32_t(commands.size()));
    rt_play(s);
    bstr_free(s);
  }
};

double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

TEST_F(PlayTest, ThreeQuarterNotesAtTempo120AreHalfASecondEach) {
  play("T120 O4 L4 C D E");
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(waited_ms(), 1500);  // foreground: held until played
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 3u);
  const double expected[3] = {261.63, 293.66, 329.63};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(tones[i].start_ms(), 500.0 * i, 0.05);
    EXPECT_NEAR(tones[i].length_ms(), 500.0 * 7 / 8, 0.05);  // normal: 7/8 of the note
    EXPECT_NEAR(tones[i].frequency, expected[i], expected[i] * 0.002);
  }
}

struct MacroCase {
  const char *commands;
  double total_ms;     // how long the program is held
  double frequency;    // of the single tone heard (0: silence)
  double sounding_ms;  // its length
};

class PlayMacroTest : public PlayTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(PlayMacroTest, HoldsForTheLengthAndSoundsTheTone) {
  const MacroCase c = GetParam();
  play(c.commands);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_NEAR(double(waited_ms()), c.total_ms, 1.0);
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  if (c.frequency == 0) {
    EXPECT_TRUE(tones.empty());
    return;
  }
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency, c.frequency, c.frequency * 0.002);
  EXPECT_NEAR(tones[0].length_ms(), c.sounding_ms, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PlayMacroTest,
    ::testing::Values(MacroCase{"ML C", 500, note_hz(-9), 500},       // defaults: T120 L4 O4
                      MacroCase{"MS C", 500, note_hz(-9), 375},       // staccato: 3/4
                      MacroCase{"ML L8 C", 250, note_hz(-9), 250},    // L sets the length
                      MacroCase{"ML C2", 1000, note_hz(-9), 1000},    // a length after the note
                      MacroCase{"ML C4.", 750, note_hz(-9), 750},     // a dot: half as long again
                      MacroCase{"ML C4..", 1125, note_hz(-9), 1125},  // each dot multiplies
                      MacroCase{"ML T240 C", 250, note_hz(-9), 250},  // tempo
                      MacroCase{"ML T32 L64 C", 117.1875, note_hz(-9), 117.1875},
                      MacroCase{"ML O2 A", 500, 110, 500},                  // octave
                      MacroCase{"ML O6 B", 500, note_hz(2 * 12 + 2), 500},  // the highest note
                      MacroCase{"ML O0 C", 500, note_hz(-57), 500},         // the lowest note
                      MacroCase{"ML C#", 500, note_hz(-8), 500},            // sharp
                      MacroCase{"ML D-", 500, note_hz(-8), 500},            // flat
                      MacroCase{"ML E+", 500, note_hz(-4), 500},            // + is sharp: E# is F
                      MacroCase{"ML O3 B#", 500, note_hz(-9), 500},         // B# is the next C
                      MacroCase{"ML >C", 500, note_hz(3), 500},             // > up an octave
                      MacroCase{"ML <A", 500, 220, 500},                    // < down an octave
                      MacroCase{"ML O6 >> A", 500, note_hz(24), 500},       // > stops at octave 6
                      MacroCase{"ML O0 << C", 500, note_hz(-57), 500},      // < stops at octave 0
                      MacroCase{"ML N49", 500, note_hz(-9), 500},  // note numbers: 49 is C4
                      MacroCase{"ML N1", 500, note_hz(-57), 500},
                      MacroCase{"ML N84", 500, note_hz(26), 500},
                      MacroCase{"ML N49.", 750, note_hz(-9), 750},
                      MacroCase{"N0", 500, 0, 0},  // N0 is a rest
                      MacroCase{"P4", 500, 0, 0},  // a pause
                      MacroCase{"P8..", 250 * 2.25, 0, 0},
                      MacroCase{"ml t120 l2 o4 c", 1000, note_hz(-9), 1000},  // lower case
                      MacroCase{"ML;L 8;C", 250, note_hz(-9), 250},  // blanks and semicolons
                      MacroCase{"", 0, 0, 0}));

TEST_F(PlayTest, MusicStateLastsFromOnePlayToTheNext) {
  play("ML T240 O2 L8");
  play("A");
  EXPECT_EQ(waited_ms(), 125);
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].frequency, 110, 0.3);
  EXPECT_NEAR(tones[0].length_ms(), 125, 0.05);
}

TEST_F(PlayTest, BackgroundReturnsAtOnceWhileTheNotesKeepPlaying) {
  play("MB T120 O4 L4 C D E");
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(waited_ms(), 0);
  EXPECT_EQ(rt_play_function(0), 2);  // C plays, D and E wait
  advance_ms(600);
  EXPECT_EQ(rt_play_function(0), 1);
  advance_ms(1000);
  EXPECT_EQ(rt_play_function(0), 0);
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 3u);
  const double expected[3] = {261.63, 293.66, 329.63};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(tones[i].start_ms(), 500.0 * i, 0.05);
    EXPECT_NEAR(tones[i].frequency, expected[i], expected[i] * 0.002);
  }
  // MF returns to foreground: the next note holds the program again.
  play("MF C");
  EXPECT_EQ(waited_ms(), 1600 + 500);
}

TEST_F(PlayTest, ForegroundPlayWaitsForMusicQueuedInTheBackground) {
  play("MB L4 C D");
  play("MF E");
  EXPECT_EQ(waited_ms(), 1500);
}

TEST_F(PlayTest, AtMost32NotesWaitThenPlayWaitsForRoom) {
  play("MB T120 L4");
  std::string notes;
  for (int i = 0; i < 40; ++i) notes += "C";
  play(notes);
  ASSERT_EQ(pending_error.load(), 0u);
  // The 34th note had to wait until the second began, ... the 40th until the seventh.
  EXPECT_EQ(waited_ms(), 3500);
  EXPECT_EQ(rt_play_function(0), 32);
}

TEST_F(PlayTest, MalformedCommandsRaiseError5) {
  const char *bad[] = {"Z",     "H",  "O7", "O",    "L0",    "L65", "T31", "T256", "N85",
                       "N",     "P",  "P0", "P65",  "M",     "MX",  "C0",  "C65",  "O0 C-",
                       "O6 B#", "T=", "X",  "XA$;", "X\x03", "C#-", "1",   "!"};
  for (const char *commands : bad) {
    SCOPED_TRACE(commands);
    pending_error = 0;
    play(std::string("MB ") + commands);
    EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  }
  pending_error = 0;
}

TEST_F(PlayTest, NotesBeforeTheErrorArePlayedAndNoneAfterIt) {
  play("MB L4 C D Z E");
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  EXPECT_EQ(rt_play_function(0), 1);  // D waits; E was never queued
  advance_ms(1500);
  EXPECT_EQ(heard().size(), 2u);
  // An error in foreground returns at once, leaving what was queued playing.
  play("MF C Q");
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  EXPECT_EQ(waited_ms(), 1500);
}

TEST_F(PlayTest, XPlaysAStringVariableThroughItsReference) {
  BasicString *tune = bstr_new(0, 0);  // a variable
  bstr_set(tune, bstr_from_cstr("ML L8 C E"));
  BasicString *play_tune = bstr_add(bstr_from_cstr("X"), rt_varptr_string(tune));
  play_tune = bstr_set(bstr_new(0, 0), play_tune);
  rt_play(play_tune);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(waited_ms(), 500);
  // The reference names the variable, not its value at the time: a new value plays.
  bstr_set(tune, bstr_from_cstr("ML L8 G"));
  rt_play(play_tune);
  EXPECT_EQ(waited_ms(), 750);
  wait_quiet();
  const std::vector<HeardTone> tones = heard();
  ASSERT_EQ(tones.size(), 1u);  // legato: the three notes run together
  EXPECT_NEAR(tones[0].length_ms(), 750, 0.05);
  EXPECT_NEAR(crossing_frequency(samples_from(500, 250).data(), 12000), note_hz(-2), 1);

  // The same variable gets the same reference; a temporary gets none.
  BasicString *again = rt_varptr_string(tune);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(again->data), 3),
            std::string(reinterpret_cast<char *>(play_tune->data) + 1, 3));
  bstr_free(again);
  BasicString *temporary = rt_varptr_string(bstr_from_cstr("C"));
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  bstr_free(temporary);

  // A string that plays itself ends with error 5, not without end.
  bstr_set(tune, bstr_add(bstr_from_cstr("C X"), rt_varptr_string(tune)));
  play("MB");
  rt_play(play_tune);
  EXPECT_EQ(pending_error.load(), uint32_t(ERR_ILLEGAL_FUNCTION_CALL));
  pending_error = 0;
  bstr_free(play_tune);
  bstr_free(tune);
}

std::vector<int32_t> handled;
void record_handler(int32_t handler, int32_t) { handled.push_back(handler); }

class OnPlayTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    handled.clear();
    rt_set_event_routine(record_handler);
  }
  void TearDown() override {
    rt_set_event_routine(nullptr);
    PlayTest::TearDown();
  }
  // What the statement after the wait does: the event check when an event is pending.
  static void statement_end() {
    if (rt_control.event_pending.load()) rt_event_check(0);
  }
};

TEST_F(OnPlayTest, FiresWhenTheQueueFallsBelowTheThresholdOnceItHadReachedIt) {
  rt_on_play(2, 7, 0);
  rt_play_switch(1);
  play("MB L4 C D E F");  // C plays, three wait
  statement_end();
  advance_ms(600);  // D plays: two wait
  statement_end();
  EXPECT_TRUE(handled.empty());
  advance_ms(500);  // E plays: one waits
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{7}));
  advance_ms(1500);  // the queue runs dry: no second event without a refill
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{7}));
  // A refill that reaches the threshold arms it again.
  play("MB L4 C D E");
  advance_ms(600);
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{7, 7}));
}

TEST_F(OnPlayTest, FiresDuringAForegroundWait) {
  rt_on_play(1, 9, 0);
  rt_play_switch(1);
  // Background notes, then a foreground one that waits for them: the queue runs dry
  // while the program waits.
  play("MB L4 C D");
  play("MF E");
  advance_ms(10);
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{9}));
}

TEST_F(OnPlayTest, StopKeepsTheEventForOnAndOffDropsIt) {
  rt_on_play(2, 5, 0);
  rt_play_switch(3);  // STOP
  play("MB L4 C D E");
  advance_ms(600);
  statement_end();
  EXPECT_TRUE(handled.empty());
  rt_play_switch(1);  // ON delivers the event kept
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{5}));

  rt_play_switch(2);  // OFF
  play("MB L4 C D E");
  advance_ms(600);
  rt_play_switch(1);
  statement_end();
  EXPECT_EQ(handled, (std::vector<int32_t>{5}));
}

TEST_F(OnPlayTest, OutOfRangeArgumentsRaiseError5) {
  expect_each_raises({{"ON PLAY(0)", [] { rt_on_play(0, 1, 0); }},
                      {"ON PLAY(33)", [] { rt_on_play(33, 1, 0); }},
                      {"PLAY action 0", [] { rt_play_switch(0); }},
                      {"PLAY action 4", [] { rt_play_switch(4); }}},
                     ERR_ILLEGAL_FUNCTION_CALL);
}

}  // namespace

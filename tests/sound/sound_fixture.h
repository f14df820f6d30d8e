// Shared fixture of the sound tests: a fake clock that only the runtime's waits (and the
// test) move, and a capture that records every sample the audio thread renders on the
// timeline, so a test hears exactly what would have gone to the audio device.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "runtime/values/values.h"
#include "tests/support/runtime_fixture.h"

// A stretch of sound: samples [start, end) of the timeline, and its frequency measured from
// its zero crossings.
struct HeardTone {
  int64_t start, end;
  double frequency;
  double start_ms() const { return double(start) * 1000.0 / SOUND_SAMPLE_RATE; }
  double length_ms() const { return double(end - start) * 1000.0 / SOUND_SAMPLE_RATE; }
};

class SoundTest : public RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Waits (real time, up to five seconds) until the audio thread has rendered everything.
  static void wait_quiet();
  // Lets fake time pass (the audio thread renders what became due) and waits for it.
  static void advance_ms(int64_t ms);
  // The fake clock, and how far the runtime's waits moved it since SetUp.
  static int64_t now_ms();
  static int64_t waited_ms();
  // The captured samples from the timeline's ms (relative to SetUp's clock) on.
  static std::vector<int16_t> samples_from(double ms, double length_ms);
  // The stretches of sound heard, split at silences of at least a millisecond.
  static std::vector<HeardTone> heard();
  static int64_t start_ms;
};

// Frequency of a square wave from its zero crossings: half periods between the first and
// the last crossing.
double crossing_frequency(const int16_t *samples, int64_t count);

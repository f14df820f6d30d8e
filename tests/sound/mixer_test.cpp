// The mixer alone: square waves of the right period and phase wherever a block begins,
// tones summed and clipped, and inaudible frequencies rendered as silence.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sound/sound_internal.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Mixes the tones into count samples starting at timeline sample first; a Tone is given as
// frequency, first sample and end sample.
std::vector<int16_t> render(int64_t first, int32_t count, const std::vector<Tone> &tones) {
  std::vector<int16_t> out(static_cast<size_t>(count));
  mixer_render(out.data(), count, first, tones.data(), int32_t(tones.size()));
  return out;
}

TEST(MixerTest, ASquareWaveStartsHighAtItsFirstSampleAndHasItsPeriod) {
  // 1200 Hz at 48 kHz: 20 samples high, 20 low.
  const std::vector<int16_t> out = render(100, 200, {Tone{1200, 110, 250}});
  // The block begins at timeline sample 100, so index i is sample 100 + i, and the tone starting
  // at 110 leaves indices 0 to 9 silent.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i)], 0) << i;
  for (int i = 10; i < 150; ++i) {
    // At 48000 Hz, 1200 Hz gives a 40-sample period; phase counts from the tone's own start (index
    // 10), not from the block.
    const int16_t expected = ((i - 10) % 40) < 20 ? TONE_AMPLITUDE : -TONE_AMPLITUDE;
    ASSERT_EQ(out[size_t(i)], expected) << i;
  }
  // The end sample 250 is exclusive, so silence resumes at index 150.
  for (int i = 150; i < 200; ++i) EXPECT_EQ(out[size_t(i)], 0) << i;
}

TEST(MixerTest, BlocksOfAnySizeGiveTheSameSamples) {
  const std::vector<Tone> tones = {Tone{261.63, 0, 48000}, Tone{800, 5000, 17000}};
  const std::vector<int16_t> whole = render(0, 48000, tones);
  std::vector<int16_t> pieces;
  int64_t at = 0;
  // These sizes, 6641 samples in all, sit around 512 and are odd, so block boundaries fall
  // mid-period.
  for (int32_t size : {1, 7, 511, 512, 513, 1000, 4097}) {
    const std::vector<int16_t> part = render(at, size, tones);
    pieces.insert(pieces.end(), part.begin(), part.end());
    at += size;
  }
  while (at < 48000) {
    // The rest goes in 3001-sample blocks, the last trimmed to reach 48000 exactly.
    const int32_t size = int32_t(std::min<int64_t>(3001, 48000 - at));
    const std::vector<int16_t> part = render(at, size, tones);
    pieces.insert(pieces.end(), part.begin(), part.end());
    at += size;
  }
  EXPECT_EQ(pieces, whole);
  // After sample 17000 the 800 Hz tone has ended, leaving only the 261.63 Hz wave to measure.
  EXPECT_NEAR(crossing_frequency(whole.data() + 17000, 31000), 261.63, 0.05);
}

TEST(MixerTest, TonesAreSummedAndClipped) {
  std::vector<Tone> tones;
  for (int i = 0; i < 8; ++i) tones.push_back(Tone{100, 0, 100});  // all high together
  const std::vector<int16_t> out = render(0, 100, tones);
  EXPECT_EQ(out[0], 32767);
  // Below the clip, two tones add exactly, with no scaling.
  const std::vector<int16_t> two = render(0, 1, {Tone{100, 0, 10}, Tone{100, 0, 10}});
  EXPECT_EQ(two[0], 2 * TONE_AMPLITUDE);
}

TEST(MixerTest, InaudibleAndZeroFrequenciesAreSilent) {
  for (double f : {0.0, 20000.5, 32767.0}) {
    const std::vector<int16_t> out = render(0, 4800, {Tone{f, 0, 4800}});
    EXPECT_EQ(out, std::vector<int16_t>(4800, 0)) << f;
  }
}

TEST(MixerTest, SampleTimesRoundUpToTheNextSample) {
  EXPECT_EQ(sample_at_us(0), 0);
  EXPECT_EQ(sample_at_us(1000000), 48000);
  // 20 µs is 0.96 of a sample and rounds up to 1; 21 µs is 1.008 and rounds up to 2.
  EXPECT_EQ(sample_at_us(20), 1);  // 0.96 of a sample
  EXPECT_EQ(sample_at_us(21), 2);
  EXPECT_EQ(sample_at_us(-1000000), -48000);
}

}  // namespace

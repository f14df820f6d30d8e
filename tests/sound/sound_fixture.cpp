#include "tests/sound/sound_fixture.h"

#include <algorithm>

namespace {

std::atomic<int64_t> fake_ms{0};
int64_t fake_elapsed() { return fake_ms.load(); }
int64_t fake_calendar() { return 0; }
void fake_sleep(int ms) {
  if (ms > 0) fake_ms += ms;
}

// Written by the audio thread while it renders: each block goes to its place, then the
// count that covers it is published; the test reads only what the count covers.
constexpr int64_t CAPTURE_SAMPLES = 30 * SOUND_SAMPLE_RATE;
std::vector<int16_t> captured(CAPTURE_SAMPLES);
std::atomic<int64_t> captured_first{-1};  // timeline sample of captured[0]
std::atomic<int64_t> captured_count{0};

void record(const int16_t *samples, int32_t count, int64_t first) {
  if (captured_first.load() < 0) captured_first.store(first);
  const int64_t at = first - captured_first.load();
  const int64_t had = captured_count.load();
  if (at < 0 || at < had || at + count > CAPTURE_SAMPLES) return;
  std::fill(captured.begin() + had, captured.begin() + at, 0);  // silence not rendered
  std::copy(samples, samples + count, captured.begin() + at);
  captured_count.store(at + count);
}

// The timeline sample the capture has heard up to (-1: nothing yet).
int64_t captured_until() {
  const int64_t first = captured_first.load();
  return first < 0 ? -1 : first + captured_count.load();
}

// Each test's timeline lies after every earlier one's.
int64_t next_start_ms = 10000000;

}  // namespace

int64_t SoundTest::start_ms = 0;

double crossing_frequency(const int16_t *samples, int64_t count) {
  int64_t first = -1, last = -1, crossings = 0;
  for (int64_t i = 1; i < count; ++i) {
    if ((samples[i - 1] > 0) != (samples[i] > 0) && samples[i] != 0 && samples[i - 1] != 0) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) / 2.0 / (double(last - first) / SOUND_SAMPLE_RATE);
}

void SoundTest::SetUp() {
  RuntimeTest::SetUp();
  start_ms = next_start_ms;
  next_start_ms += 100000000;
  fake_ms = start_ms;
  platform_set_clock_source(fake_elapsed, fake_calendar);
  time_set_sleep_function(fake_sleep);
  captured_count = 0;
  captured_first = -1;
  sound_set_capture(record);
}

void SoundTest::TearDown() {
  pending_error = 0;
  sound_reset();
  wait_quiet();
  sound_set_capture(nullptr);
  wait_quiet();
  time_set_sleep_function(nullptr);
  platform_set_clock_source(nullptr, nullptr);
}

void SoundTest::wait_quiet() {
  for (int i = 0; i < 1000 && !sound_quiet(); ++i) platform_sleep_ms(5);
  ASSERT_TRUE(sound_quiet());
}

void SoundTest::advance_ms(int64_t ms) {
  fake_ms += ms;
  // The thread keeps looking while notes wait or sound: it has seen the new time once it
  // rendered up to it, or gone quiet.
  const int64_t now_sample = fake_ms.load() * SOUND_SAMPLE_RATE / 1000;
  for (int i = 0; i < 1000 && !sound_quiet() && captured_until() < now_sample; ++i)
    platform_sleep_ms(5);
  ASSERT_TRUE(sound_quiet() || captured_until() >= now_sample);
}

int64_t SoundTest::now_ms() { return fake_ms.load(); }
int64_t SoundTest::waited_ms() { return fake_ms.load() - start_ms; }

std::vector<int16_t> SoundTest::samples_from(double ms, double length_ms) {
  const int64_t first = captured_first.load(), count = captured_count.load();
  const int64_t at = int64_t((double(start_ms) + ms) * SOUND_SAMPLE_RATE / 1000.0) - first;
  const int64_t n = int64_t(length_ms * SOUND_SAMPLE_RATE / 1000.0);
  std::vector<int16_t> out(static_cast<size_t>(std::max<int64_t>(n, 0)), 0);
  for (int64_t i = 0; i < n; ++i)
    if (first >= 0 && at + i >= 0 && at + i < count) out[size_t(i)] = captured[size_t(at + i)];
  return out;
}

std::vector<HeardTone> SoundTest::heard() {
  std::vector<HeardTone> tones;
  const int64_t gap = SOUND_SAMPLE_RATE / 1000;
  const int64_t origin = int64_t(start_ms) * SOUND_SAMPLE_RATE / 1000;
  const int64_t captured_from = captured_first.load();
  int64_t i = 0;
  const int64_t n = captured_count.load();
  while (i < n) {
    while (i < n && captured[size_t(i)] == 0) ++i;
    if (i >= n) break;
    const int64_t begin = i;
    int64_t last_sound = i, zeros = 0;
    for (; i < n; ++i) {
      if (captured[size_t(i)] != 0) {
        last_sound = i;
        zeros = 0;
      } else if (++zeros >= gap) {
        break;
      }
    }
    const int64_t end = last_sound + 1;
    tones.push_back(HeardTone{captured_from + begin - origin, captured_from + end - origin,
                              crossing_frequency(captured.data() + begin, end - begin)});
  }
  return tones;
}

// Sound: the mixer's cost for a second of audio (one tone, a chord of four, the bell over a
// note), PLAY's parsing and queuing cost per note, and the audio thread's wake-ups while
// everything is silent (it sleeps on an atomic: none expected). Run: build with
// -DRT_BENCH=ON, then bench_sound.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"
#include "runtime/sound/sound_internal.h"
#include "runtime/values/values.h"

namespace {

// Renders one second of audio in the audio thread's 1024-sample chunks.
void render_second(benchmark::State &state, const std::vector<Tone> &tones) {
  std::vector<int16_t> out(1024);
  for (auto _ : state) {
    for (int64_t at = 0; at < SOUND_SAMPLE_RATE; at += 1024) {
      mixer_render(out.data(), 1024, at, tones.data(), int32_t(tones.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  // CPU time the mixer takes for each second of audio it plays.
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MixerOneToneSecond(benchmark::State &state) {
  render_second(state, {Tone{440, 0, SOUND_SAMPLE_RATE}});
}
BENCHMARK(BM_MixerOneToneSecond);

void BM_MixerChordOfFourSecond(benchmark::State &state) {
  render_second(state, {Tone{261.63, 0, SOUND_SAMPLE_RATE}, Tone{329.63, 0, SOUND_SAMPLE_RATE},
                        Tone{392, 0, SOUND_SAMPLE_RATE}, Tone{523.25, 0, SOUND_SAMPLE_RATE}});
}
BENCHMARK(BM_MixerChordOfFourSecond);

std::atomic<int64_t> fake_ms{1000};
int64_t fake_elapsed() { return fake_ms.load(); }
int64_t fake_calendar() { return 0; }
void fake_sleep(int ms) { fake_ms += ms > 0 ? ms : 1; }

// PLAY in the background on a fake clock: parsing and queuing eight notes per statement.
void BM_PlayEightNotes(benchmark::State &state) {
  strings_startup();
  platform_set_clock_source(fake_elapsed, fake_calendar);
  time_set_sleep_function(fake_sleep);
  sound_reset();
  BasicString *tune = bstr_from_cstr("MB T255 L64 O4 C D E F G A B > C <");
  for (auto _ : state) {
    rt_play(tune);
    fake_ms += 1000;  // the notes are over before the next statement
  }
  state.SetItemsProcessed(state.iterations() * 8);
  sound_reset();
  time_set_sleep_function(nullptr);
  platform_set_clock_source(nullptr, nullptr);
  pending_error = 0;
}
BENCHMARK(BM_PlayEightNotes);

// The audio thread's voluntary context switches (its wake-ups) from /proc; -1 when the
// thread is not found.
long audio_thread_switches() {
  DIR *tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  long switches = -1;
  while (dirent *e = readdir(tasks)) {
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(base + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "audio") continue;
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
  }
  closedir(tasks);
  return switches;
}

// A short beep starts the audio thread; once it is quiet, a second of silence is watched.
void BM_SilentAudioThreadWakeups(benchmark::State &state) {
  strings_startup();
  sound_reset();
  for (auto _ : state) {
    rt_sound(1000, 0.5);
    while (!sound_quiet()) platform_sleep_ms(10);
    platform_sleep_ms(100);
    const long before = audio_thread_switches();
    platform_sleep_ms(1000);
    const long after = audio_thread_switches();
    state.counters["wakeups_per_silent_second"] = double(after - before);
  }
  pending_error = 0;
}
BENCHMARK(BM_SilentAudioThreadWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

// While notes play with no audio device, the thread only follows the clock: its wake-ups
// during a second of background music.
void BM_PlayingAudioThreadWakeups(benchmark::State &state) {
  strings_startup();
  sound_reset();
  BasicString *tune = bstr_from_cstr("MB T120 L4 C D E F");
  for (auto _ : state) {
    rt_play(tune);
    const long before = audio_thread_switches();
    platform_sleep_ms(1000);
    const long after = audio_thread_switches();
    state.counters["wakeups_per_playing_second"] = double(after - before);
    rt_sound(440, 0);
  }
  sound_reset();
  pending_error = 0;
}
BENCHMARK(BM_PlayingAudioThreadWakeups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

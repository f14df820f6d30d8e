// A small program on the runtime for the sound window tests. Its first argument picks what
// the main module does; it reports on stdout, one line each.
//   long   says "ready" once the window is up, then plays SOUND 440 for an hour in the
//          foreground (the test closes the window meanwhile; "returned" if it comes back)
//   tune   plays a tune in the foreground and says "foreground_ms MS"; then plays 16 notes
//          in the background while it draws at _LIMIT 30, and says "frames N", "frame_ms
//          MEAN MAX", "onsets N", "onset_error_ms MAX", "lead_ms FIRST MIN" (how far ahead
//          of the clock the audio thread rendered the tune's first block, and the others at
//          the least) and "done"; then runs until
//          closed. The samples are heard through the capture seam, in-process.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "runtime/sound/sound.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode = "long";

void statement_end() { program_park_on_stop("parking"); }

// The capture (audio thread): note onsets and the smallest lead over the clock. The
// program thread reads them once the audio thread is quiet.
std::vector<int64_t> onsets;  // timeline samples
bool was_sounding = false;
int64_t blocks = 0;
int64_t first_lead_us = 0;
std::atomic<int64_t> least_lead_us{INT64_MAX};  // after the first block

void capture(const int16_t *samples, int32_t count, int64_t first) {
  const int64_t lead_us = first * 1000000 / SOUND_SAMPLE_RATE - clock_ms() * 1000;
  if (blocks++ == 0)
    first_lead_us = lead_us;
  else
    least_lead_us.store(std::min(least_lead_us.load(), lead_us));
  for (int32_t i = 0; i < count; ++i) {
    const bool sounding = samples[i] != 0;
    if (sounding && !was_sounding) onsets.push_back(first + i);
    // A note ends with a silence of its eighth; a square wave never rests at 0 itself.
    if (!sounding && i + 1 < count && samples[i + 1] == 0) was_sounding = false;
    if (sounding) was_sounding = true;
  }
}

void play(const char *commands) {
  BasicString *s = bstr_from_cstr(commands);
  rt_play(s);
  bstr_free(s);
}

void tune() {
  sound_set_capture(capture);
  const int64_t t0 = clock_ms();
  play("MF T120 O4 L4 C D E");
  statement_end();
  say("foreground_ms " + std::to_string(clock_ms() - t0));
  while (!sound_quiet()) program_pause_ms(5, statement_end);
  onsets.clear();  // the audio thread is asleep: the program may reset what it wrote
  blocks = 0;
  least_lead_us = INT64_MAX;

  play("MB T120 O4 L8 C D E F G A B > C < B A G F E D C C");
  statement_end();
  std::vector<int64_t> frames;
  while (rt_play_function(0) > 0 || !sound_quiet()) {
    rt_cls(0, 0, 0);
    BasicString *text = bstr_from_cstr("drawing while the tune plays");
    for (int row = 0; row < 20; ++row) rt_print(text, 1);
    bstr_free(text);
    rt_limit(30);
    program_report_error();
    statement_end();
    frames.push_back(clock_ms());
  }
  double sum = 0, longest = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const double ms = double(frames[i] - frames[i - 1]);
    sum += ms;
    longest = std::max(longest, ms);
  }
  char line[96];
  std::snprintf(line, sizeof line, "frames %zu", frames.size());
  say(line);
  std::snprintf(line, sizeof line, "frame_ms %.2f %.0f",
                frames.size() > 1 ? sum / double(frames.size() - 1) : 0.0, longest);
  say(line);
  say("onsets " + std::to_string(onsets.size()));
  double worst = 0;
  for (size_t i = 0; i < onsets.size(); ++i) {
    const double expected = double(onsets[0]) + double(i) * 0.25 * SOUND_SAMPLE_RATE;
    worst = std::max(worst, std::fabs(double(onsets[i]) - expected) * 1000.0 / SOUND_SAMPLE_RATE);
  }
  std::snprintf(line, sizeof line, "onset_error_ms %.3f", worst);
  say(line);
  std::snprintf(line, sizeof line, "lead_ms %.1f %.1f", double(first_lead_us) / 1000.0,
                double(least_lead_us.load()) / 1000.0);
  say(line);
  say("done");
}

void main_module() {
  program_wait_for_window(statement_end);
  say("ready");
  if (mode == "long") {
    rt_sound(440, 65535);
    say("returned");
  } else if (mode == "tune") {
    tune();
  }
  for (;;) program_pause_ms(10, statement_end);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) mode = argv[1];
  runtime_main(argc, argv, main_module);
}

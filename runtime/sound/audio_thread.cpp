// The audio thread: turns the timeline of queued notes and the bell into samples a little
// ahead of the runtime clock, and hands them to the system's audio output (or to a test's
// capture). It is started by the first note, and sleeps on a counter that only the program
// thread moves while nothing is left to play, so silence costs no wake-ups. Without an
// audio device it still follows the clock while notes are queued (ON PLAY needs it) but
// renders nothing; the program's timing never depends on it.
#include <algorithm>
#include <climits>

#include "runtime/base/base.h"
#include "runtime/platform/platform.h"
#include "runtime/sound/sound_internal.h"

namespace {

constexpr int64_t LEAD_US = 40000;            // rendered ahead of the clock
constexpr int64_t MAX_BEHIND_US = 100000;     // a device that fell further behind skips ahead
constexpr int64_t LINGER_US = 300000;         // the device stays open this long after a sound
constexpr int64_t DEVICE_RETRY_US = 5000000;  // after a failed open, the next try
constexpr int STEP_MS = 10;
constexpr int32_t CHUNK = 1024;
constexpr int32_t MAX_TONES = 64;

std::atomic<SoundCapture> capture{nullptr};
std::atomic<uint32_t> capture_generation{0};  // counts sound_set_capture calls
std::atomic<int64_t> capture_from_us{0};      // the clock when the capture was installed
std::atomic<uint32_t> audio_changes{0};
std::atomic<uint32_t> idle_seen{0};  // audio_changes when the thread last went to sleep
std::atomic<bool> thread_started{false};

enum class Sink { none, capture, device };

// Audio thread only.
struct Player {
  bool device_open = false;
  int64_t device_retry_at = INT64_MIN;
  int64_t cursor = -1;       // next sample to render; -1 while idle
  int64_t done = INT64_MIN;  // every sample before this was rendered
  uint32_t capture_generation = 0;
  uint64_t first = 0;  // oldest ring entry that may still sound
};

QueuedNote &entry(uint64_t i) { return note_ring[i % NOTE_RING]; }

// Where the last sound ends (0 when nothing was ever queued: the clock starts there).
int64_t timeline_end_us(uint64_t tail) {
  int64_t end = 0;
  if (tail > 0) end = entry(tail - 1).end_us.load();
  const int64_t bell = bell_start_us.load();
  if (bell != INT64_MIN) end = std::max(end, bell + BELL_US);
  return end;
}

// The earliest start of the sounds (notes and the bell) that end after time after_us.
int64_t earliest_start_us(uint64_t tail, int64_t after_us, int64_t fallback) {
  int64_t from = fallback;
  const uint64_t oldest = tail > NOTE_RING ? tail - NOTE_RING : 0;
  for (uint64_t i = tail; i > oldest; --i) {
    const QueuedNote &n = entry(i - 1);
    if (n.end_us.load() <= after_us) break;
    from = std::min(from, n.start_us.load());
  }
  const int64_t bell = bell_start_us.load();
  if (bell != INT64_MIN && bell + BELL_US > after_us) from = std::min(from, bell);
  return from;
}

// Where a player that was idle starts. A capture hears the whole timeline after what it
// heard before, however late the thread looks; a device starts at the earliest sound not
// over yet (at most a little in the past), and does not play again what it played (a
// clock that stands still leaves those notes unfinished) unless the timeline was replaced
// (a clock set back).
int64_t restart_sample(const Player &p, bool capturing, uint64_t tail, int64_t now) {
  if (capturing) {
    const int64_t after_us = p.done == INT64_MIN ? now : p.done * 1000000 / SOUND_SAMPLE_RATE;
    return std::max(p.done, sample_at_us(earliest_start_us(tail, after_us, now)));
  }
  int64_t from = sample_at_us(std::max(earliest_start_us(tail, now, now), now - MAX_BEHIND_US));
  if (p.done > from && p.done <= sample_at_us(timeline_end_us(tail))) from = p.done;
  return from;
}

// The tones sounding in samples [from, *to); *to is pulled in when more tones start there
// than fit.
int32_t gather_tones(Player &p, uint64_t tail, int64_t from, int64_t *to, Tone *tones) {
  if (tail > NOTE_RING && p.first < tail - NOTE_RING) p.first = tail - NOTE_RING;
  while (p.first < tail && sample_at_us(entry(p.first).end_us.load()) <= from) ++p.first;
  int32_t n = 0;
  for (uint64_t i = p.first; i < tail; ++i) {
    const QueuedNote &q = entry(i);
    const int64_t start = sample_at_us(q.start_us.load());
    if (start >= *to) break;
    const int64_t end = sample_at_us(q.sound_end_us.load());
    if (end <= from) continue;
    if (n == MAX_TONES - 1) {
      *to = std::max(start, from + 1);
      break;
    }
    tones[n++] = Tone{q.frequency.load(), start, end};
  }
  const int64_t bell = bell_start_us.load();
  if (bell != INT64_MIN)
    tones[n++] = Tone{BELL_FREQUENCY, sample_at_us(bell), sample_at_us(bell + BELL_US)};
  return n;
}

Sink choose_sink(Player &p, int64_t now) {
  if (capture.load()) {
    if (p.device_open) {
      platform_audio_close();
      p.device_open = false;
    }
    return Sink::capture;
  }
  if (!p.device_open && now >= p.device_retry_at) {
    p.device_open = platform_audio_open(SOUND_SAMPLE_RATE);
    if (!p.device_open) p.device_retry_at = now + DEVICE_RETRY_US;
  }
  return p.device_open ? Sink::device : Sink::none;
}

// Renders samples up to `stop` into the sink.
void render_until(Player &p, Sink sink, uint64_t tail, int64_t stop) {
  int16_t samples[CHUNK];
  Tone tones[MAX_TONES];
  while (p.cursor < stop) {
    int64_t to = std::min<int64_t>(stop, p.cursor + CHUNK);
    const int32_t n = gather_tones(p, tail, p.cursor, &to, tones);
    const int32_t count = int32_t(to - p.cursor);
    if (sink != Sink::none) mixer_render(samples, count, p.cursor, tones, n);
    if (sink == Sink::capture) {
      if (SoundCapture c = capture.load()) c(samples, count, p.cursor);
    } else if (sink == Sink::device && !platform_audio_write(samples, count)) {
      p.device_open = false;  // the device went away: carry on without it
      p.device_retry_at = clock_us() + DEVICE_RETRY_US;
      sink = Sink::none;
    }
    p.cursor = to;
  }
}

void audio_thread_main() {
  platform_thread_set_name("audio");
  Player p;
  for (;;) {
    const uint32_t seen = audio_changes.load();
    const int64_t now = clock_us();
    const uint64_t tail = notes_queued.load();
    const int32_t waiting = notes_waiting(now);
    play_event_watch(waiting, true);
    const int64_t end_us = timeline_end_us(tail);
    const uint32_t generation = capture_generation.load();
    if (generation != p.capture_generation) {  // a capture came or went: start afresh
      p.capture_generation = generation;
      p.cursor = -1;
      p.done = capture.load() ? sample_at_us(capture_from_us.load()) : INT64_MIN;
    }
    if (p.cursor < 0) {
      const int64_t from = restart_sample(p, capture.load() != nullptr, tail, now);
      const bool over = capture.load() ? false : end_us <= now;
      if (waiting == 0 && (over || sample_at_us(end_us) <= from)) {
        if (p.device_open) platform_audio_close();
        p.device_open = false;
        idle_seen.store(seen);
        audio_changes.wait(seen);
        continue;
      }
      p.cursor = from;
    }
    idle_seen.store(seen - 1);
    const Sink sink = choose_sink(p, now);
    // A device keeps playing silence a little after the sound, so that the next note does
    // not wait for it to open again; a capture hears exactly the timeline.
    const int64_t last = sample_at_us(end_us + (sink == Sink::device ? LINGER_US : 0));
    if (sink == Sink::device) p.cursor = std::max(p.cursor, sample_at_us(now - MAX_BEHIND_US));
    if (sink == Sink::none) p.cursor = std::max(p.cursor, sample_at_us(now));
    // Without a sink the thread only follows the clock, for ON PLAY.
    const int64_t ahead = sample_at_us(sink == Sink::none ? now : now + LEAD_US);
    render_until(p, sink, tail, std::min(last, ahead));
    p.done = p.cursor;
    if (p.cursor >= last && waiting == 0) {
      p.cursor = -1;
      continue;
    }
    platform_sleep_ms(STEP_MS);
  }
}

}  // namespace

void audio_thread_wake() {
  audio_changes.fetch_add(1);
  audio_changes.notify_one();
  bool expected = false;
  if (thread_started.compare_exchange_strong(expected, true) &&
      !platform_thread_start(audio_thread_main))
    thread_started.store(false);  // no audio thread: the timeline is still kept
}

void sound_set_capture(SoundCapture c) {
  capture_from_us.store(clock_us());
  capture.store(c);
  capture_generation.fetch_add(1);
  audio_changes.fetch_add(1);
  audio_changes.notify_one();
}

bool sound_quiet() { return !thread_started.load() || idle_seen.load() == audio_changes.load(); }

// The note queue: the program thread places each note on the runtime clock, after the
// notes before it, and the audio thread reads the ring behind it. Foreground waits and the
// wait for room in the queue are the runtime's timed wait (the _DELAY wait: events run and
// shutdown ends it), so they behave like every other wait of the program.
#include <algorithm>
#include <climits>

#include "runtime/base/base.h"
#include "runtime/console/time/time.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/sound/sound_internal.h"

QueuedNote note_ring[NOTE_RING];
std::atomic<uint64_t> notes_queued{0};
std::atomic<int64_t> bell_start_us{INT64_MIN};
PlayEventSlot play_event;

namespace {

// Program thread only: where the next note starts, at the earliest.
int64_t schedule_end_us = 0;

constexpr int BELL_STEP_MS = 9;

bool wait_ended() { return rt_error_pending() || rt_control.stop_all.load() != 0; }

// Waits until the clock reaches until_us; false when the wait ended early.
bool wait_until_us(int64_t until_us) {
  for (;;) {
    if (wait_ended()) return false;
    const int64_t now = clock_us();
    if (now >= until_us) return true;
    rt_delay(double(until_us - now) / 1e6);
  }
}

QueuedNote &entry(uint64_t i) { return note_ring[i % NOTE_RING]; }

bool waiting_at(const QueuedNote &n, int64_t now_us) {
  const int64_t start = n.start_us.load();
  return start > now_us && n.end_us.load() > start;
}

}  // namespace

int64_t clock_us() { return clock_ms() * 1000; }

int32_t notes_waiting(int64_t now_us) {
  const uint64_t tail = notes_queued.load();
  const uint64_t oldest = tail > NOTE_RING ? tail - NOTE_RING : 0;
  int32_t count = 0;
  // Starts only grow along the ring: scan back from the newest to the first one started.
  for (uint64_t i = tail; i > oldest; --i) {
    const QueuedNote &n = entry(i - 1);
    if (n.start_us.load() <= now_us) break;
    if (waiting_at(n, now_us)) ++count;
  }
  return count;
}

bool note_queue(double frequency, int64_t length_us, int64_t sound_us) {
  // Room: at most 32 notes wait to start, and the entry reused ended a while ago.
  for (;;) {
    if (wait_ended()) return false;
    const uint64_t tail = notes_queued.load();
    const int64_t now = clock_us();
    int64_t until = now;
    if (notes_waiting(now) >= NOTES_WAITING_MAX)
      until = std::max(until, entry(tail - NOTES_WAITING_MAX).start_us.load());
    if (tail >= NOTE_RING) until = std::max(until, entry(tail).end_us.load() + NOTE_REUSE_US);
    if (until <= now) break;
    if (!wait_until_us(until)) return false;
  }
  const uint64_t tail = notes_queued.load();
  const int64_t start = std::max(schedule_end_us, clock_us());
  QueuedNote &n = entry(tail);
  n.frequency.store(frequency);
  n.start_us.store(start);
  n.sound_end_us.store(start + std::clamp<int64_t>(sound_us, 0, length_us));
  n.end_us.store(start + length_us);
  schedule_end_us = start + length_us;
  notes_queued.store(tail + 1);
  play_event_watch(notes_waiting(clock_us()), false);
  audio_thread_wake();
  return true;
}

void notes_cut() {
  const int64_t now = clock_us();
  const uint64_t tail = notes_queued.load();
  const uint64_t oldest = tail > NOTE_RING ? tail - NOTE_RING : 0;
  bool cut = false;
  for (uint64_t i = tail; i > oldest; --i) {
    QueuedNote &n = entry(i - 1);
    if (n.end_us.load() <= now) break;
    if (n.start_us.load() > now) n.start_us.store(now);
    n.end_us.store(now);
    n.sound_end_us.store(std::min(n.sound_end_us.load(), now));
    cut = true;
  }
  schedule_end_us = now;
  if (cut) audio_thread_wake();
}

void notes_wait_played() { wait_until_us(schedule_end_us); }

void bell_ring_and_wait() {
  const int64_t start = clock_us();
  bell_start_us.store(start);
  audio_thread_wake();
  wait_until_us(start + BELL_US);
}

void sound_bell() {
  const int64_t start = clock_us();
  bell_start_us.store(start);
  audio_thread_wake();
  // The clock says when the bell is over; the step count bounds the wait should the clock
  // stand still (a test's fake clock).
  for (int64_t slept = 0; slept < BELL_US / 1000; slept += BELL_STEP_MS) {
    if (rt_control.stop_all.load()) return;
    const int64_t left = start + BELL_US - clock_us();
    if (left <= 0) return;
    platform_sleep_ms(int(std::min<int64_t>(BELL_STEP_MS, (left + 999) / 1000)));
  }
}

void play_event_watch(int32_t waiting, bool may_raise) {
  const int32_t threshold = play_event.threshold.load();
  if (threshold <= 0) return;
  if (waiting >= threshold) {
    play_event.armed.store(1);
    return;
  }
  if (!may_raise || !play_event.armed.exchange(0)) return;
  if (!play_event.handler.load() || play_event.state.load() == PLAY_EVENT_OFF) return;
  uint8_t none = EVENT_NONE;
  if (play_event.pending.compare_exchange_strong(none, EVENT_WAITING))
    rt_control.event_pending.store(1);
}

void play_event_dispatch(void (*call)(int32_t handler, int64_t argument)) {
  if (rt_error_pending() || play_event.state.load() != PLAY_EVENT_ON) return;
  uint8_t waiting = EVENT_WAITING;
  if (!play_event.pending.compare_exchange_strong(waiting, EVENT_RUNNING)) return;
  call(play_event.handler.load(), play_event.argument.load());
  play_event.pending.store(EVENT_NONE);
  rt_control.key_wake.store(1);
}

// Private to runtime/sound: the note ring shared by the program thread (writer) and the
// audio thread (reader), the bell, the ON PLAY slot and the mixer.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/sound/sound.h"

// One queued note (frequency 0 is a rest). Times are microseconds of the runtime clock:
// the note holds [start_us, end_us) and sounds during [start_us, sound_end_us).
struct QueuedNote {
  std::atomic<double> frequency{0};
  std::atomic<int64_t> start_us{0};
  std::atomic<int64_t> sound_end_us{0};
  std::atomic<int64_t> end_us{0};
};
// Room for the dialect's 32 waiting notes and those that played recently (an entry is
// reused only once it ended NOTE_REUSE_US ago, long after the audio thread passed it).
constexpr uint64_t NOTE_RING = 1024;
constexpr int32_t NOTES_WAITING_MAX = 32;
constexpr int64_t NOTE_REUSE_US = 200000;
extern QueuedNote note_ring[NOTE_RING];
// Notes ever queued; entry i lives in note_ring[i % NOTE_RING]. Published after the entry.
extern std::atomic<uint64_t> notes_queued;
// Start of the last bell (INT64_MIN: none); it sounds BELL_US from then.
constexpr double BELL_FREQUENCY = 800;
constexpr int64_t BELL_US = 250000;
extern std::atomic<int64_t> bell_start_us;

// ON PLAY: written by the program thread; the audio thread raises `pending`.
struct PlayEventSlot {
  std::atomic<int32_t> threshold{0};
  std::atomic<int32_t> handler{0};
  std::atomic<int64_t> argument{0};
  std::atomic<uint8_t> state{0};    // 0 off, 1 on, 2 stopped
  std::atomic<uint8_t> pending{0};  // 0 none, 1 waiting, 2 handler running
  std::atomic<uint8_t> armed{0};    // the queue has reached the threshold since the last event
};
extern PlayEventSlot play_event;
constexpr uint8_t PLAY_EVENT_OFF = 0, PLAY_EVENT_ON = 1, PLAY_EVENT_STOPPED = 2;
constexpr uint8_t EVENT_NONE = 0, EVENT_WAITING = 1, EVENT_RUNNING = 2;

int64_t clock_us();
// ---- the program thread's side of the queue -----------------------------------------------
// Queues a note of length_us, sounding for its first sound_us (frequency 0: a rest), after
// the notes already queued; first waits (running events) while 32 notes wait to start.
// False when that wait ended for shutdown or an error.
bool note_queue(double frequency, int64_t length_us, int64_t sound_us);
// Stops the sound now: the note playing ends and the notes waiting are dropped.
void notes_cut();
// Waits, running events, until everything queued has played (or shutdown, or an error).
void notes_wait_played();
// BEEP: the bell over whatever plays, waited for like a note (running events).
void bell_ring_and_wait();
// Notes of the ring that have not started at time now_us (rests count, cut notes do not).
int32_t notes_waiting(int64_t now_us);
// ON PLAY: called with the waiting count by the program thread after queuing a note (arms
// the event once the count reaches the threshold) and by the audio thread at each look
// (raises an armed event when the count has fallen below it).
void play_event_watch(int32_t waiting, bool may_raise);

// Wakes the audio thread (starting it the first time): the timeline changed.
void audio_thread_wake();

// ---- the mixer ------------------------------------------------------------------------------
// A tone on the sample timeline: a square wave of frequency Hz from sample start (its
// phase 0) up to, not including, sample end.
struct Tone {
  double frequency;
  int64_t start;
  int64_t end;
};
constexpr int16_t TONE_AMPLITUDE = 6000;
// Frequencies above this are inaudible (SOUND 32767 is the dialect's silent note); they
// are rendered as silence rather than as the alias a 48 kHz stream would make of them.
constexpr double HIGHEST_AUDIBLE_HZ = 20000;
// The sample at or after time us.
inline int64_t sample_at_us(int64_t us) {
  return us >= 0 ? (us * SOUND_SAMPLE_RATE + 999999) / 1000000
                 : -((-us) * SOUND_SAMPLE_RATE / 1000000);
}
// Renders samples [first, first + count) of the tones (summed, clipped) into out.
void mixer_render(int16_t *out, int32_t count, int64_t first, const Tone *tones, int32_t n);

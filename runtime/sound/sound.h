// Sound: BEEP, SOUND, PLAY and the bell, played as square waves like the PC speaker.
// Every note has its place on the runtime clock when it is queued, so a program that uses
// SOUND and PLAY as its clock keeps its timing whether or not an audio device exists; the
// audio thread only turns that timeline into samples. The audio thread is started by the
// first note and sleeps while nothing plays.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

// ---- statements (program thread) --------------------------------------------------------
// BEEP: 800 Hz for a quarter second, over any music; waits until it has sounded.
void rt_beep();
// SOUND frequency, duration: frequency 37-32767 Hz, duration in clock ticks (18.2 a second,
// 0-65535); duration 0 stops the sound and the music queued. Error 5 out of range. Waits
// until it has played unless the music mode is background (PLAY "MB").
void rt_sound(double frequency, double duration);
// PLAY commands: the music macro language. Notes are queued as they are read; a malformed
// command raises error 5 with the notes before it queued. Waits in foreground mode.
void rt_play(BasicString *commands);
// PLAY(n): the notes queued that have not started yet (n is ignored).
int32_t rt_play_function(double n);
// ON PLAY(threshold) GOSUB: the handler runs when the queue falls below threshold (1-32).
void rt_on_play(int32_t threshold, int32_t handler, int64_t argument);
// PLAY ON (1), PLAY OFF (2), PLAY STOP (3).
void rt_play_switch(int32_t action);
// VARPTR$ of a string variable: the reference PLAY's X command reads ("X" + VARPTR$(A$)).
// The variable's descriptor must live as long as the reference is used.
BasicString *rt_varptr_string(BasicString *variable);

// ---- the rest of the runtime --------------------------------------------------------------
// The bell of PRINT CHR$(7): BEEP's tone, waited for without running events (a PRINT
// statement is in progress), ending early when shutdown begins.
void sound_bell();
// Event check: runs a due ON PLAY handler through call (the program's event routine).
void play_event_dispatch(void (*call)(int32_t handler, int64_t argument));
// Back to start values: everything queued cut, music state, ON PLAY and X references
// cleared (the audio thread, if running, goes quiet by itself).
void sound_reset();

// ---- test seams --------------------------------------------------------------------------
constexpr int32_t SOUND_SAMPLE_RATE = 48000;
// Installs capture (nullptr removes it): the audio thread hands it every block of mono
// 16-bit samples it renders instead of opening an audio device. first_sample is the block's
// position on the timeline (sample 0 is the runtime clock's 0). The shipped program never
// installs one.
using SoundCapture = void (*)(const int16_t *samples, int32_t count, int64_t first_sample);
void sound_set_capture(SoundCapture capture);
// True while the audio thread is asleep with nothing left to render (what it rendered
// before is visible to the caller).
bool sound_quiet();

// BEEP, SOUND, PLAY and its music macro language, PLAY(n), ON PLAY and the X command's
// string references. The music state (octave, length, tempo, articulation, foreground or
// background) lasts from one PLAY statement to the next, as in the dialect.
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/sound/sound_internal.h"

namespace {

constexpr double TICKS_PER_SECOND = 18.2;
constexpr double LOWEST_HZ = 37, HIGHEST_HZ = 32767, LONGEST_TICKS = 65535;
constexpr int32_t OCTAVE_MAX = 6, NOTE_NUMBER_MAX = 84;
constexpr int32_t LENGTH_MIN = 1, LENGTH_MAX = 64, TEMPO_MIN = 32, TEMPO_MAX = 255;
constexpr int32_t X_DEPTH_MAX = 8;
constexpr uint8_t REFERENCE_STRING = 3;  // VARPTR$'s type byte for a string
constexpr int32_t REFERENCES_MAX = 65536;
// A note held longer than an hour (dots multiply the length) is refused.
constexpr double LONGEST_NOTE_US = 3600e6;
constexpr int32_t NUMBER_CAP = 1000000;  // digits beyond this only keep it out of range

struct Music {
  int32_t octave = 4;
  int32_t length = 4;            // 1 whole note, 4 quarter, ...
  int32_t tempo = 120;           // quarter notes a minute
  int32_t sounding_eighths = 7;  // MN 7/8 of the length, ML 8/8, MS 6/8
  bool background = false;
};
Music music;

BasicString **references = nullptr;  // X command targets, by VARPTR$ number
int32_t reference_count = 0, reference_capacity = 0;

struct Reader {
  const uint8_t *text;
  int32_t length, at;
};

bool fail() {
  rt_error(ERR_ILLEGAL_FUNCTION_CALL);
  return false;
}

void skip_blanks(Reader &r) {
  while (r.at < r.length && (r.text[r.at] == ' ' || r.text[r.at] == '\t')) ++r.at;
}

// A number of digits after optional blanks: false (no error) when there is none. The
// "=variable" form needs a variable reference, which only X is given; it is error 5.
bool read_number(Reader &r, int32_t *value) {
  skip_blanks(r);
  if (r.at < r.length && r.text[r.at] == '=') return fail();
  if (r.at >= r.length || r.text[r.at] < '0' || r.text[r.at] > '9') return false;
  int32_t v = 0;
  while (r.at < r.length && r.text[r.at] >= '0' && r.text[r.at] <= '9') {
    if (v < NUMBER_CAP) v = v * 10 + (r.text[r.at] - '0');
    ++r.at;
  }
  *value = v;
  return true;
}

// A number that must be there, within [low, high].
bool read_required(Reader &r, int32_t low, int32_t high, int32_t *value) {
  if (!read_number(r, value)) return rt_error_pending() ? false : fail();
  return (*value >= low && *value <= high) || fail();
}

// Dots after a length: each makes the note half as long again.
double read_dots(Reader &r) {
  double factor = 1;
  while (r.at < r.length && r.text[r.at] == '.') {
    factor *= 1.5;
    ++r.at;
  }
  return factor;
}

// Plays one note (index 0 is C of octave 0; -1 a rest) of length 1/length times dots.
bool play_note(int32_t index, int32_t length, double dots) {
  const double whole_us = 240e6 / music.tempo;
  const double length_us = whole_us / length * dots;
  if (!(length_us <= LONGEST_NOTE_US)) return fail();
  const int64_t total = std::llround(length_us);
  if (index < 0) return note_queue(0, total, 0);
  const double frequency = 440.0 * std::pow(2.0, (index - 57) / 12.0);
  return note_queue(frequency, total, total * music.sounding_eighths / 8);
}

bool play_letter(Reader &r, uint8_t letter) {
  static const int32_t semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int32_t index = music.octave * 12 + semitone[letter - 'A'];
  if (r.at < r.length && (r.text[r.at] == '#' || r.text[r.at] == '+')) {
    ++index;
    ++r.at;
  } else if (r.at < r.length && r.text[r.at] == '-') {
    --index;
    ++r.at;
  }
  if (index < 0 || index >= NOTE_NUMBER_MAX) return fail();
  int32_t length = music.length;
  if (read_number(r, &length)) {
    if (length < LENGTH_MIN || length > LENGTH_MAX) return fail();
  } else if (rt_error_pending()) {
    return false;
  }
  return play_note(index, length, read_dots(r));
}

bool play_text(const uint8_t *text, int32_t length, int32_t depth);

// X: a string variable's commands, by the reference VARPTR$ made.
bool play_reference(Reader &r, int32_t depth) {
  if (r.length - r.at < 3 || r.text[r.at] != REFERENCE_STRING) return fail();
  const int32_t number = r.text[r.at + 1] | (r.text[r.at + 2] << 8);
  r.at += 3;
  if (number >= reference_count || depth >= X_DEPTH_MAX) return fail();
  const BasicString *s = references[number];
  return play_text(s->data, s->length, depth + 1);
}

bool play_command(Reader &r, int32_t depth) {
  uint8_t c = r.text[r.at++];
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  int32_t n = 0;
  switch (c) {
    case ' ':
    case '\t':
    case ';': return true;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G': return play_letter(r, c);
    case 'N':
      if (!read_required(r, 0, NOTE_NUMBER_MAX, &n)) return false;
      return play_note(n - 1, music.length, read_dots(r));
    case 'P':
      if (!read_required(r, LENGTH_MIN, LENGTH_MAX, &n)) return false;
      return play_note(-1, n, read_dots(r));
    case 'O':
      if (!read_required(r, 0, OCTAVE_MAX, &n)) return false;
      music.octave = n;
      return true;
    case '<':
      if (music.octave > 0) --music.octave;
      return true;
    case '>':
      if (music.octave < OCTAVE_MAX) ++music.octave;
      return true;
    case 'L':
      if (!read_required(r, LENGTH_MIN, LENGTH_MAX, &n)) return false;
      music.length = n;
      return true;
    case 'T':
      if (!read_required(r, TEMPO_MIN, TEMPO_MAX, &n)) return false;
      music.tempo = n;
      return true;
    case 'M': {
      if (r.at >= r.length) return fail();
      uint8_t m = r.text[r.at++];
      if (m >= 'a' && m <= 'z') m = uint8_t(m - 'a' + 'A');
      switch (m) {
        case 'N': music.sounding_eighths = 7; return true;
        case 'L': music.sounding_eighths = 8; return true;
        case 'S': music.sounding_eighths = 6; return true;
        case 'F': music.background = false; return true;
        case 'B': music.background = true; return true;
        default: return fail();
      }
    }
    case 'X': return play_reference(r, depth);
    default: return fail();
  }
}

bool play_text(const uint8_t *text, int32_t length, int32_t depth) {
  Reader r{text, length, 0};
  while (r.at < r.length)
    if (!play_command(r, depth)) return false;
  return true;
}

}  // namespace

void rt_beep() {
  if (rt_error_pending()) return;
  bell_ring_and_wait();
}

void rt_sound(double frequency, double duration) {
  if (rt_error_pending()) return;
  if (!(frequency >= LOWEST_HZ && frequency <= HIGHEST_HZ) ||
      !(duration >= 0 && duration <= LONGEST_TICKS)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (duration == 0) {
    notes_cut();
    return;
  }
  const int64_t length_us = std::llround(duration / TICKS_PER_SECOND * 1e6);
  if (note_queue(frequency, length_us, length_us) && !music.background) notes_wait_played();
}

void rt_play(BasicString *commands) {
  if (rt_error_pending()) return;
  play_text(commands->data, commands->length, 0);
  // Foreground music holds the program until it has played (an error leaves what was
  // queued before it playing, and returns at once).
  if (!music.background) notes_wait_played();
}

int32_t rt_play_function(double) {
  if (rt_error_pending()) return 0;
  return notes_waiting(clock_us());
}

void rt_on_play(int32_t threshold, int32_t handler, int64_t argument) {
  if (rt_error_pending()) return;
  if (threshold < 1 || threshold > NOTES_WAITING_MAX) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  uint8_t waiting = EVENT_WAITING;
  play_event.pending.compare_exchange_strong(waiting, EVENT_NONE);
  play_event.argument.store(argument);
  play_event.armed.store(0);
  play_event.threshold.store(threshold);
  play_event.handler.store(handler);
}

void rt_play_switch(int32_t action) {
  if (rt_error_pending()) return;
  uint8_t waiting = EVENT_WAITING;
  switch (action) {
    case 1:  // an event kept while stopped is delivered now
      play_event.state.store(PLAY_EVENT_ON);
      if (play_event.pending.load() == EVENT_WAITING) rt_control.event_pending.store(1);
      return;
    case 2:
      play_event.state.store(PLAY_EVENT_OFF);
      play_event.pending.compare_exchange_strong(waiting, EVENT_NONE);
      return;
    case 3: play_event.state.store(PLAY_EVENT_STOPPED); return;
    default: rt_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
}

BasicString *rt_varptr_string(BasicString *variable) {
  BasicString *result = bstr_new(3, 1);
  result->data[0] = REFERENCE_STRING;
  result->data[1] = result->data[2] = 0;
  if (rt_error_pending()) return result;
  if (variable->temporary) {  // only a variable outlives the statement
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return result;
  }
  int32_t number = 0;
  while (number < reference_count && references[number] != variable) ++number;
  if (number == reference_count) {
    if (reference_count == REFERENCES_MAX) {
      rt_error(ERR_OUT_OF_MEMORY);
      return result;
    }
    if (reference_count == reference_capacity) {
      const int32_t capacity = reference_capacity ? reference_capacity * 2 : 16;
      BasicString **grown = new (std::nothrow) BasicString *[capacity];
      if (!grown) {
        rt_error(ERR_OUT_OF_MEMORY);
        return result;
      }
      if (reference_count)
        std::memcpy(grown, references, sizeof(BasicString *) * size_t(reference_count));
      delete[] references;
      references = grown;
      reference_capacity = capacity;
    }
    references[reference_count++] = variable;
  }
  result->data[1] = uint8_t(number);
  result->data[2] = uint8_t(number >> 8);
  return result;
}

void sound_reset() {
  notes_cut();
  bell_start_us.store(INT64_MIN);
  music = Music{};
  play_event.state.store(PLAY_EVENT_OFF);
  play_event.handler.store(0);
  play_event.threshold.store(0);
  play_event.pending.store(EVENT_NONE);
  play_event.armed.store(0);
  reference_count = 0;
}

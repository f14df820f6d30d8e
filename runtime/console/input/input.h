// Console INPUT and LINE INPUT: an in-place line editor on the destination image that
// checks what is typed against the types of the target variables after every keystroke,
// refuses a keystroke that would make the input invalid, and stores each field into its
// variable as soon as the field is valid. The translated program prints the prompt (and
// any "? ") itself, fills input_targets[1..count], then calls rt_input.
#pragma once
#include <cstdint>
#include <string>

// Type descriptor of a target: a kind bit and the size in bits (8, 16, 32 or 64 for
// integers; 32 SINGLE, 64 DOUBLE or 256 the extended type for floating point).
constexpr uint32_t INPUT_STRING = 0x40000000u;
constexpr uint32_t INPUT_FLOAT = 0x20000000u;
constexpr uint32_t INPUT_UNSIGNED = 0x10000000u;
constexpr uint32_t INPUT_LINE = 0x200u;  // LINE INPUT: one string, nothing special
constexpr uint32_t INPUT_SIZE_BITS = 0x1FFu;
constexpr int32_t INPUT_MAX_TARGETS = 256;
constexpr int32_t INPUT_MAX_TEXT = 255;  // characters of one input line

struct InputTarget {
  void *address;  // a BasicString for strings, else the variable's storage
  uint32_t type_bits;
};
// The target list, numbered from 1 (entry 0 is unused).
extern InputTarget input_targets[INPUT_MAX_TARGETS + 1];

// Runs the editor until Enter (count targets; end_line 0 when the statement ends with
// ';'). Does nothing while an error is pending; a count outside 1..256 raises error 5.
void rt_input(int32_t count, int32_t end_line);

// INPUT / LINE INPUT of a console program, from standard input, for input_targets[1..count]:
// reads one line, splits it into comma-separated fields (quotes keep commas in strings;
// LINE INPUT takes the whole line), checks each field against its target's type and stores
// them. A line that does not fit gets "Redo from start" and is read again; the end of the
// input raises error 62 (Input past end of file).
void console_input(int32_t count, int32_t end_line);

// ---- the field rules, as pure functions -------------------------------------------------

// The value of an accepted field: integers as the bits to store (two's complement, low
// bits of the target's size), floating point as the value to store.
struct InputFieldValue {
  uint64_t bits;
  long double real;
};
// True when the field (without quotes) can stand, or still grow into, a value of the
// type; *value then receives what the target stores now. max_length limits a fixed-length
// string target (-1: no limit).
bool input_field_check(const uint8_t *field, int32_t length, uint32_t type_bits, int32_t max_length,
                       InputFieldValue *value);

// Splits a typed line into fields for `count` targets: true when its structure is valid
// (quotes, commas, no field beyond the last target); *field receives the number of the
// last field (1-based) and *text its characters without the quotes. Line mode (LINE
// INPUT) makes the whole line one field.
bool input_line_split(const uint8_t *line, int32_t length, int32_t count, bool line_mode,
                      int32_t *field, std::string *text);

// INPUT and LINE INPUT of a console program: whole lines from standard input, checked
// with the same field rules as the window's line editor.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/console/input/input.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"

namespace {

// One line of standard input without its end; false at the end of the input.
bool read_line(std::string *line) {
  line->clear();
  // A first read of EOF means no line at all, while a last line without a newline is still
  // returned as a line.
  int c = std::getc(stdin);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // Characters past 65536 are read and dropped, so an overlong line is cut short but fully
    // consumed.
    if (line->size() < 65536) line->push_back(char(c));
    c = std::getc(stdin);
  }
  // A line ending in CR LF loses its CR, so the field check never sees it.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// Splits at commas outside quotes; a quoted field loses its quotes. *quoted_ok is false
// when text follows a closing quote.
bool split_fields(const std::string &line, std::vector<std::string> *fields) {
  fields->clear();
  std::string field;
  bool quoted = false, was_quoted = false;
  for (char c : line) {
    // A quote opens a field only while the field holds nothing but blanks, so leading blanks
    // before a quote are dropped; inside a quotation, a quote closes it.
    if (c == '"' && (quoted || field.find_first_not_of(" ") == std::string::npos)) {
      if (!quoted) field.clear();
      quoted = !quoted;
      was_quoted = true;
      continue;
    }
    if (c == ',' && !quoted) {
      fields->push_back(field);
      field.clear();
      was_quoted = false;
      continue;
    }
    // After a closing quote only blanks may come before the next comma; anything else makes the
    // split fail.
    if (was_quoted && !quoted) {
      if (c != ' ') return false;
      continue;
    }
    field.push_back(c);
  }
  // An unclosed quotation fails the split; an empty line still gives one empty field.
  if (quoted) return false;
  fields->push_back(field);
  return true;
}

std::string trimmed(const std::string &s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

void store(const InputTarget &t, const std::string &field, const InputFieldValue &value) {
  if (t.type_bits & INPUT_STRING) {
    bstr_set(static_cast<BasicString *>(t.address),
             bstr_from_text(field.data(), static_cast<int32_t>(field.size())));
    return;
  }
  uint32_t bits = t.type_bits & INPUT_SIZE_BITS;
  if (t.type_bits & INPUT_FLOAT) {
    if (bits == 32) {
      float v = static_cast<float>(value.real);
      std::memcpy(t.address, &v, sizeof v);
    } else if (bits == 64) {
      double v = static_cast<double>(value.real);
      std::memcpy(t.address, &v, sizeof v);
    } else {
      long double v = value.real;
      std::memcpy(t.address, &v, 10);
    }
    return;
  }
  uint64_t v = value.bits;
  std::memcpy(t.address, &v, bits / 8);
}

}  // namespace

void console_input(int32_t count, int32_t end_line) {
  if (rt_error_pending()) return;
  if (count < 1 || count > INPUT_MAX_TARGETS) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  (void)end_line;
  // Flushed so that a prompt printed by the program shows before the read blocks.
  std::fflush(stdout);
  bool line_mode = count == 1 && (input_targets[1].type_bits & INPUT_STRING) &&
                   (input_targets[1].type_bits & INPUT_LINE);
  std::string line;
  std::vector<std::string> fields;
  std::vector<InputFieldValue> values(size_t(count) + 1);
  for (;;) {
    if (!read_line(&line)) {
      rt_error(ERR_INPUT_PAST_END);
      return;
    }
    if (line_mode) {
      // LINE INPUT stores the whole line untouched: no splitting, quotes or trimming.
      store(input_targets[1], line, values[1]);
      return;
    }
    // The number of fields must match exactly: with count 3, "1,2" gives two fields and is redone.
    bool fits = split_fields(line, &fields) && int32_t(fields.size()) == count;
    for (int32_t i = 1; fits && i <= count; ++i) {
      const InputTarget &t = input_targets[i];
      std::string &f = fields[size_t(i - 1)];
      // Numeric fields lose surrounding blanks and tabs; string fields keep theirs.
      if (!(t.type_bits & INPUT_STRING)) f = trimmed(f);
      values[size_t(i)] = InputFieldValue{0, 0};
      // A max_length of -1 means no fixed-length limit is applied to string targets here.
      if (!input_field_check(reinterpret_cast<const uint8_t *>(f.data()), int32_t(f.size()),
                             t.type_bits, -1, &values[size_t(i)]))
        fits = false;
    }
    // Nothing is stored until every field passes, so a redone line leaves all targets unchanged.
    if (fits) {
      for (int32_t i = 1; i <= count; ++i)
        store(input_targets[i], fields[size_t(i - 1)], values[size_t(i)]);
      return;
    }
    std::fputs("Redo from start\n", stdout);
    std::fflush(stdout);
  }
}

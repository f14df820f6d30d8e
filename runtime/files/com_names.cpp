// Serial port names: "COMn:speed,parity,data,stop,options". A name that is not of the
// form COM, digits (the first not 0), colon is an ordinary file name.
#include <cstring>

#include "runtime/files/files_internal.h"

namespace {

constexpr int64_t OPTION_MAX = 65535;

// Only ASCII letters change; every other byte passes through as it is.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// One comma-separated field, upper-cased.
struct Field {
  const uint8_t *text;
  size_t length;
};

// A decimal number without leading zeros, at most OPTION_MAX; -1 when malformed.
int64_t parse_number(const uint8_t *s, size_t n) {
  // A lone "0" is accepted, but "08" and an empty field are not.
  if (n == 0 || (s[0] == '0' && n > 1)) return -1;
  int64_t v = 0;
  for (size_t i = 0; i < n; i++) {
    if (!is_digit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so the value never goes past 655359. For example, "65536" fails at
    // its last digit.
    if (v > OPTION_MAX) return -1;
  }
  return v;
}

bool word_is(const Field &f, const char *word) {
  size_t n = std::strlen(word);
  // An exact match: the length test keeps "AS" from matching "ASC".
  return f.length == n && std::memcmp(f.text, word, n) == 0;
}

// A named option: letters, then an optional number. Returns false when malformed.
bool parse_option(const Field &f, ComSettings *s, uint32_t *seen) {
  size_t letters = 0;
  while (letters < f.length && is_letter(f.text[letters])) letters++;
  // Words longer than four letters are refused here. A shorter word that is not in the table
  // reaches the final return false.
  if (letters == 0 || letters > 4) return false;
  Field word{f.text, letters};
  bool has_number = letters < f.length;
  int64_t number = has_number ? parse_number(f.text + letters, f.length - letters) : -1;
  if (has_number && number < 0) return false;  // a letter after a digit, or too large
  struct Option {
    const char *word;
    bool takes_number;
  };
  // An entry's index is both its bit in *seen and its case in the switch, so the order matters. OP
  // sits at index 7, the bit that com_name_parse tests.
  static const Option options[] = {{"ASC", false}, {"BIN", false}, {"LF", false}, {"RS", false},
                                   {"CD", true},   {"CS", true},   {"DS", true},  {"OP", true},
                                   {"TB", true},   {"RB", true}};
  for (uint32_t i = 0; i < sizeof options / sizeof options[0]; i++) {
    if (!word_is(word, options[i].word)) continue;
    if (has_number && !options[i].takes_number) return false;
    if (*seen & (1u << i)) return false;  // an option may appear once
    *seen |= 1u << i;
    int32_t v = int32_t(number);
    switch (i) {
      // ASC and BIN have separate bits, so both may be given, and the later one wins.
      case 0: s->ascii_mode = 1; break;
      case 1: s->ascii_mode = 0; break;
      case 2: s->line_feed = 1; break;
      case 3: s->rts_off = 1; break;
      // Without a number, CD means 0 ms, CS and DS mean 1000 ms, and OP means 10000 ms.
      case 4: s->cd_ms = has_number ? v : 0; break;
      case 5: s->cs_ms = has_number ? v : 1000; break;
      case 6: s->ds_ms = has_number ? v : 1000; break;
      case 7: s->op_ms = has_number ? v : 10000; break;
      default: break;  // TB and RB: accepted, no effect on the port
    }
    return true;
  }
  return false;
}

}  // namespace

// Returns 0 for an ordinary file name, 1 with *settings filled for a valid COM name, or
// FILE_BAD_COM_NAME for a malformed one. *settings is written only on success.
int com_name_parse(const uint8_t *name, size_t length, ComSettings *settings) {
  // Five characters is the shortest COM name, "COM1:", and this test also makes reading name[3]
  // below stay in bounds.
  if (length < 5 || upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M')
    return 0;
  size_t i = 3;
  // "COM0:" and "COMX:" count as ordinary file names, not as errors.
  if (!is_digit(name[i]) || name[i] == '0') return 0;
  size_t digits_start = i;
  while (i < length && is_digit(name[i])) i++;
  // Digits that run to the end, as in "COM12", also mean an ordinary file.
  if (i >= length || name[i] != ':') return 0;
  size_t digits = i - digits_start;
  // At most six digits, so the value stays small in the loop below. "COM256:" passes this test and
  // then fails the range test.
  if (digits > 6) return FILE_BAD_COM_NAME;
  int64_t port = 0;
  for (size_t k = digits_start; k < i; k++) port = port * 10 + (name[k] - '0');
  if (port < 1 || port > 255) return FILE_BAD_COM_NAME;

  // Defaults are 300 baud, even parity and 7 data bits. Stop bits and OP are decided after all the
  // fields are read.
  ComSettings s{};
  s.port = int32_t(port);
  s.baud = 300;
  s.parity = 'E';
  s.data_bits = 7;
  s.cd_ms = 0;
  s.cs_ms = 1000;
  s.ds_ms = 1000;
  bool stop_given = false;
  uint32_t seen = 0;

  // Fields after the colon, upper-cased into a local copy.
  std::string rest;
  // Upper-casing a copy lets every comparison below use capitals while the caller's name is left
  // unchanged.
  for (size_t k = i + 1; k < length; k++) rest.push_back(char(upper(name[k])));
  const uint8_t *text = reinterpret_cast<const uint8_t *>(rest.data());
  size_t field_index = 0, start = 0;
  if (!rest.empty()) {
    for (;;) {
      size_t end = start;
      while (end < rest.size() && rest[end] != ',') end++;
      Field f{text + start, end - start};
      // Only digits and letters are allowed, plus a dot in the stop-bits field, so "COM1: 9600"
      // with a space is refused.
      for (size_t k = 0; k < f.length; k++)
        if (!is_digit(f.text[k]) && !is_letter(f.text[k]) &&
            !(field_index == 3 && f.text[k] == '.'))
          return FILE_BAD_COM_NAME;
      // An empty field keeps its default but still counts as a field, so "COM1:,O" sets only the
      // parity.
      if (f.length > 0) {
        switch (field_index) {
          case 0: {
            // parse_number already refuses leading zeros and values above 65535; this test also
            // refuses 0.
            int64_t baud = parse_number(f.text, f.length);
            if (baud <= 0) return FILE_BAD_COM_NAME;
            s.baud = int32_t(baud);
            break;
          }
          case 1:
            // The character check above keeps NUL out of the field, so strchr can match only one
            // of the five letters.
            if (f.length == 1 && std::strchr("NEOSM", f.text[0]) != nullptr)
              s.parity = f.text[0];
            else if (word_is(f, "PE"))
              s.parity = 'P';
            else
              return FILE_BAD_COM_NAME;
            break;
          case 2: {
            int64_t bits = parse_number(f.text, f.length);
            if (bits < 5 || bits > 8) return FILE_BAD_COM_NAME;
            s.data_bits = uint8_t(bits);
            break;
          }
          case 3:
            // Stop bits are stored in tenths: 10, 15 or 20.
            if (word_is(f, "1"))
              s.stop_bits = 10;
            else if (word_is(f, "1.5"))
              s.stop_bits = 15;
            else if (word_is(f, "2"))
              s.stop_bits = 20;
            else
              return FILE_BAD_COM_NAME;
            stop_given = true;
            break;
          default:
            // Fields from the fifth onward are named options, and each may be used once.
            if (!parse_option(f, &s, &seen)) return FILE_BAD_COM_NAME;
            break;
        }
      }
      field_index++;
      // A trailing comma yields one more, empty, field before the loop ends.
      if (end >= rest.size()) break;
      start = end + 1;
    }
  }
  // At 110 baud or less the default is 2 stop bits, or 1.5 with 5 data bits; otherwise it is 1.
  // For example, "COM1:110,N,5" gives 15.
  if (!stop_given) s.stop_bits = s.baud <= 110 ? (s.data_bits == 5 ? 15 : 20) : 10;
  // Without OP, the value is ten times the larger of CD and DS, capped at 65535. The defaults give
  // 10000, while DS7000 gives 70000, which is cut to 65535.
  if (!(seen & (1u << 7))) {
    int64_t op = int64_t(s.cd_ms) * 10 > int64_t(s.ds_ms) * 10 ? int64_t(s.cd_ms) * 10
                                                               : int64_t(s.ds_ms) * 10;
    s.op_ms = int32_t(op > OPTION_MAX ? OPTION_MAX : op);
  }
  *settings = s;
  return 1;
}

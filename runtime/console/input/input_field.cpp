// The rules INPUT applies to a typed line: splitting it into fields and checking a field
// against its target's type. A field is acceptable when it is a value of the type or can
// still grow into one (so "-", "&H" or "1.5E+" are accepted while typing). Pure functions:
// no runtime state is read or written.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/console/input/input.h"

namespace {

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Exponents are held at this size: far beyond any type's range, far from overflow.
constexpr int64_t EXPONENT_CAP = 1000000;

// Digits (hexadecimal and octal) of the largest value of a width.
int32_t hex_digits_of(int32_t bits) { return bits / 4; }
int32_t octal_digits_of(int32_t bits) { return (bits + 2) / 3; }

// A field starting with "&": "&", "&H", "&O" are unfinished (value 0); then hexadecimal
// (at most 16 digits) or octal digits (at most 22, 23 only after a first 0 or 1), whose
// value must fit in 64 bits. max_hex / max_octal limit the digits typed after the prefix.
bool based_check(const uint8_t *f, int32_t n, int32_t max_hex, int32_t max_octal, uint64_t *value) {
  *value = 0;
  if (n == 1) return true;
  int32_t shift;
  switch (f[1]) {
    case 'H':
    case 'h': shift = 4; break;
    case 'O':
    case 'o': shift = 3; break;
    default: return false;
  }
  int32_t digits = n - 2;
  if (shift == 4 && digits > (max_hex < 16 ? max_hex : 16)) return false;
  if (shift == 3) {
    bool low_first = digits > 0 && (f[2] == '0' || f[2] == '1');
    if (digits > 23 || (digits == 23 && !low_first) || digits > max_octal) return false;
  }
  uint64_t v = 0;
  for (int32_t k = 2; k < n; k++) {
    uint8_t c = f[k];
    uint32_t d;
    if (is_digit(c))
      d = c - '0';
    else if (shift == 4 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (shift == 4 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    if (shift == 3 && d > 7) return false;
    if (v >> (64 - shift)) return false;  // the value would not fit in 64 bits
    v = (v << shift) | d;
  }
  *value = v;
  return true;
}

bool integer_check(const uint8_t *f, int32_t n, int32_t bits, bool is_unsigned,
                   InputFieldValue *value) {
  if (bits != 8 && bits != 16 && bits != 32 && bits != 64) return false;
  uint64_t all_ones = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  if (n > 0 && f[0] == '&') {
    uint64_t v;
    // 64-bit targets take the full 16 hexadecimal or 22 octal digits.
    if (!based_check(f, n, hex_digits_of(bits), octal_digits_of(bits), &v) || v > all_ones)
      return false;
    value->bits = v;
    return true;
  }
  bool negative = !is_unsigned && n > 0 && f[0] == '-';
  int32_t pos = negative ? 1 : 0;
  value->bits = 0;
  if (pos == n) return true;  // empty, or "-" alone
  if (f[pos] == '0' && n - pos > 1) return false;
  for (int32_t k = pos; k < n; k++)
    if (!is_digit(f[k])) return false;
  int32_t digits = n - pos;
  if (bits == 64) {
    // Compared digit by digit with the largest magnitude, then scanned.
    const char *largest = is_unsigned ? "18446744073709551615"
                          : negative  ? "9223372036854775808"
                                      : "9223372036854775807";
    int32_t most = static_cast<int32_t>(std::strlen(largest));
    if (digits > most) return false;
    if (digits == most && std::memcmp(f + pos, largest, most) > 0) return false;
    char text[24];
    std::memcpy(text, f, n);
    text[n] = 0;
    value->bits = is_unsigned ? std::strtoull(text, nullptr, 10)
                              : static_cast<uint64_t>(std::strtoll(text, nullptr, 10));
    return true;
  }
  uint64_t limit = is_unsigned ? all_ones
                   : negative  ? uint64_t{1} << (bits - 1)
                               : (uint64_t{1} << (bits - 1)) - 1;
  uint64_t v = 0;
  for (int32_t k = pos; k < n; k++) {
    v = v * 10 + (f[k] - '0');
    if (v > limit) return false;
  }
  value->bits = (negative ? 0 - v : v) & all_ones;
  return true;
}

// Range rules of SINGLE and DOUBLE for a field written as 0.S x 10^W.
struct FloatLimits {
  int32_t most_zeros;  // leading zeros of a fraction
  int32_t largest_w;
  const char *largest_s;  // at the largest W, S may not be greater
  int32_t smallest_w;
  const char *smallest_s;  // at the smallest W, S may not be smaller
  int32_t most_digits;     // significant digits when a fraction is typed
};
constexpr FloatLimits SINGLE_LIMITS{43, 39, "3402823", -44, "1401298", 8};
constexpr FloatLimits DOUBLE_LIMITS{322, 309, "17976931", -323, "4940656", 16};

// S (padded with zeros) compared with a limit of the same number of digits.
int compare_significant(const char *s, int32_t s_length, const char *limit) {
  int32_t n = static_cast<int32_t>(std::strlen(limit));
  for (int32_t k = 0; k < n; k++) {
    char c = k < s_length ? s[k] : '0';
    if (c != limit[k]) return c < limit[k] ? -1 : 1;
  }
  return 0;
}

bool float_check(const uint8_t *f, int32_t n, int32_t bits, InputFieldValue *value) {
  value->real = 0;
  if (n < 0 || n > INPUT_MAX_TEXT) return false;
  if (n == 0) return true;
  if (f[0] == '&') {
    uint64_t v;
    if (!based_check(f, n, 16, 23, &v)) return false;
    // Read as VAL reads it (two's complement), held at the target's precision.
    auto whole = static_cast<long double>(static_cast<int64_t>(v));
    if (bits == 32)
      value->real = static_cast<float>(whole);
    else if (bits == 64)
      value->real = static_cast<double>(whole);
    else
      value->real = whole;
    return true;
  }
  const bool single = bits == 32;
  const bool extended = bits != 32 && bits != 64;
  int32_t pos = f[0] == '-' ? 1 : 0;
  if (pos == n) return true;

  char significant[8];  // the first significant digits (S)
  int32_t s_count = 0;
  auto keep = [&](uint8_t c) {
    if (s_count < 8) significant[s_count] = static_cast<char>(c);
    s_count++;
  };
  int32_t integer_digits = 0;  // i (a lone 0 is no integer digit)
  if (f[pos] == '0') {
    pos++;
    if (pos < n && f[pos] != '.') return false;
  } else {
    while (pos < n && is_digit(f[pos])) {
      keep(f[pos++]);
      integer_digits++;
    }
  }
  int32_t fraction_digits = 0, leading_zeros = 0;
  bool fraction_nonzero = false;
  if (pos < n && f[pos] == '.') {
    pos++;
    while (pos < n && is_digit(f[pos])) {
      uint8_t c = f[pos++];
      fraction_digits++;
      if (integer_digits == 0 && !fraction_nonzero && c == '0') {
        leading_zeros++;
      } else {
        fraction_nonzero = fraction_nonzero || c != '0';
        keep(c);
      }
    }
    // A fraction of a single zero digit counts as no fraction.
    if (fraction_digits == 1 && f[pos - 1] == '0') {
      fraction_digits = 0;
      leading_zeros = 0;
    }
  }
  const bool has_significant = integer_digits > 0 || fraction_nonzero;
  int64_t exponent = 0;
  if (pos < n) {
    uint8_t c = f[pos];
    bool letter = c == 'E' || c == 'e' || (!single && (c == 'D' || c == 'd'));
    if (!letter || !has_significant) return false;
    pos++;
    bool negative_exponent = false;
    if (pos < n && (f[pos] == '+' || f[pos] == '-')) negative_exponent = f[pos++] == '-';
    if (pos < n && f[pos] == '0') return false;  // no leading zero
    while (pos < n && is_digit(f[pos])) {
      exponent = exponent * 10 + (f[pos++] - '0');
      if (exponent > EXPONENT_CAP) exponent = EXPONENT_CAP;
    }
    if (pos != n) return false;
    if (negative_exponent) exponent = -exponent;
  }

  if (!extended) {
    const FloatLimits &limit = single ? SINGLE_LIMITS : DOUBLE_LIMITS;
    if (leading_zeros > limit.most_zeros) return false;
    if (has_significant) {
      int64_t w = (integer_digits > 0 ? integer_digits : -int64_t{leading_zeros}) + exponent;
      int32_t kept = s_count < 8 ? s_count : 8;
      if (w > limit.largest_w) return false;
      if (w == limit.largest_w && compare_significant(significant, kept, limit.largest_s) > 0)
        return false;
      if (w < limit.smallest_w) return false;
      if (w == limit.smallest_w && compare_significant(significant, kept, limit.smallest_s) < 0)
        return false;
      if (fraction_digits > 0) {
        int32_t digits =
            integer_digits > 0 ? integer_digits + fraction_digits : fraction_digits - leading_zeros;
        if (digits > limit.most_digits) return false;
      }
    }
  }
  // The scan reads the exponent letter as E.
  char text[INPUT_MAX_TEXT + 1] = {};
  for (int32_t k = 0; k < n && k < INPUT_MAX_TEXT; k++)
    text[k] = (f[k] == 'D' || f[k] == 'd') ? 'E' : static_cast<char>(f[k]);
  if (single) {
    float v = std::strtof(text, nullptr);
    // The digit-wise limits let values just above the largest SINGLE through: refused.
    if (!std::isfinite(v)) return false;
    value->real = v;
  } else {
    double v = std::strtod(text, nullptr);
    if (!extended && !std::isfinite(v)) return false;
    value->real = v;
  }
  return true;
}

}  // namespace

bool input_field_check(const uint8_t *field, int32_t length, uint32_t type_bits, int32_t max_length,
                       InputFieldValue *value) {
  value->bits = 0;
  value->real = 0;
  if (length < 0 || length > INPUT_MAX_TEXT) return false;
  if (type_bits & INPUT_STRING) return max_length < 0 || length <= max_length;
  int32_t bits = static_cast<int32_t>(type_bits & INPUT_SIZE_BITS);
  if (type_bits & INPUT_FLOAT) return float_check(field, length, bits, value);
  return integer_check(field, length, bits, (type_bits & INPUT_UNSIGNED) != 0, value);
}

bool input_line_split(const uint8_t *line, int32_t length, int32_t count, bool line_mode,
                      int32_t *field, std::string *text) {
  *field = 1;
  text->clear();
  if (line_mode) {
    text->assign(reinterpret_cast<const char *>(line), static_cast<size_t>(length));
    return true;
  }
  bool quoted = false;  // inside a quotation
  bool closed = false;  // after the closing quote: only a comma may follow
  for (int32_t k = 0; k < length; k++) {
    uint8_t c = line[k];
    if (c == ',' && !quoted) {
      if (++*field > count) return false;
      text->clear();
      closed = false;
      continue;
    }
    if (closed) return false;
    if (c == '"') {
      bool field_start = text->empty() && !quoted && (k == 0 || line[k - 1] == ',');
      if (field_start) {
        quoted = true;
        continue;
      }
      if (quoted) {
        quoted = false;
        closed = true;
        continue;
      }
    }
    text->push_back(static_cast<char>(c));
  }
  return true;
}

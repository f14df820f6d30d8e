// INPUT # of a number: the field reader (sign, &H, &O, decimal digits with point and
// exponent), the separator rules, the conversion, and the range check for the target.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/values/values.h"

namespace {

constexpr int MAX_DIGITS = 256;
constexpr int MAX_EXPONENT_DIGITS = 18;
constexpr char LARGEST_DOUBLE_DIGITS[] = "17976931348623157";

struct Reader {
  const ByteSource &source;
  int next() { return source.next(source.context); }
  void back() { source.back(source.context); }
};

bool is_line_end(int c) { return c == 13 || c == 10; }

// After a CR or LF: consumes the partner (LF after CR, CR after LF) when it follows.
// Returns a read failure code or 0.
int line_end_partner(Reader &r, int c) {
  int partner = r.next();
  if (partner < 0) return partner == SEQ_END ? 0 : partner;
  if (partner != (c == 13 ? 10 : 13)) r.back();
  return 0;
}

// Skips up to and including the next comma or line ending.
int skip_to_separator(Reader &r) {
  for (;;) {
    int c = r.next();
    if (c == SEQ_END) return 0;
    if (c < 0) return c;
    if (c == ',') return 0;
    if (is_line_end(c)) return line_end_partner(r, c);
  }
}

// The separator after a number whose first non-fitting character is c (already read).
int skip_separator(Reader &r, int c) {
  if (c == SEQ_END) return 0;
  if (c < 0) return c;
  if (c == ' ') {
    while (c == ' ') c = r.next();
    if (c == SEQ_END) return 0;
    if (c < 0) return c;
    if (c == ',') return 0;
    if (is_line_end(c)) return line_end_partner(r, c);
    r.back();  // other text starts the next field
    return 0;
  }
  if (c == ',') return 0;
  if (is_line_end(c)) return line_end_partner(r, c);
  return skip_to_separator(r);
}

// &H or &O digits; c is the first character after the letter. Returns the first
// non-fitting character, or a read failure.
int read_based(Reader &r, int c, int base, NumberField *field, bool *overflow) {
  int significant = 0;
  int first = 0;
  uint64_t value = 0;
  for (; c >= 0; c = r.next()) {
    int v = digit_value(c, base);
    if (v < 0) break;
    if (significant == 0 && v == 0) continue;  // leading zeros do not count
    if (significant == 0) first = v;
    significant++;
    value = base == 16 ? (value << 4) | uint64_t(v) : (value << 3) | uint64_t(v);
  }
  int limit = base == 16 ? 16 : (first <= 1 ? 22 : 21);
  if (significant > limit) *overflow = true;
  field->integer = true;
  field->bits = value;
  return c;
}

// Decimal digits, point and exponent. Returns the first non-fitting character.
int read_decimal(Reader &r, int c, NumberField *field, bool *overflow) {
  char digits[MAX_DIGITS];
  int kept = 0;
  int64_t point = 0;  // significant digits before the point (negative: zeros after it)
  bool any_significant = false, after_point = false;
  for (; c >= 0; c = r.next()) {
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (!any_significant && c == '0') {
      if (after_point) point--;
      continue;
    }
    any_significant = true;
    if (kept < MAX_DIGITS) digits[kept++] = char(c);
    if (!after_point) point++;
  }
  int64_t exponent = 0;
  if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
    c = r.next();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = r.next();
    }
    int exponent_digits = 0;
    for (; c >= '0' && c <= '9'; c = r.next()) {
      if (exponent_digits == 0 && c == '0') continue;
      if (++exponent_digits > MAX_EXPONENT_DIGITS) {
        *overflow = true;
        continue;
      }
      exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  field->integer = false;
  field->value = 0;
  if (!any_significant || *overflow) return c;
  while (kept > 1 && digits[kept - 1] == '0') kept--;
  int64_t e10 = point - 1 + exponent;  // the exponent of d.ddd
  if (e10 > 308) {
    *overflow = true;
    return c;
  }
  if (e10 == 308) {
    char padded[sizeof LARGEST_DOUBLE_DIGITS] = {};
    for (int i = 0; i < 17; i++) padded[i] = i < kept ? digits[i] : '0';
    int order = std::memcmp(padded, LARGEST_DOUBLE_DIGITS, 17);
    if (order > 0 || (order == 0 && kept > 17)) {
      *overflow = true;
      return c;
    }
  }
  if (e10 < -324) return c;
  char text[64];
  int n = 0;
  text[n++] = digits[0];
  text[n++] = '.';
  for (int i = 1; i < kept && i <= 16; i++) text[n++] = digits[i];
  n += std::snprintf(text + n, sizeof text - size_t(n), "E%lld", static_cast<long long>(e10));
  text[n] = 0;
  field->value = std::strtod(text, nullptr);
  return c;
}

}  // namespace

int32_t number_field_read(const ByteSource &source, NumberField *field) {
  Reader r{source};
  *field = NumberField{};
  int c = r.next();
  while (c == ' ') c = r.next();
  if (c == SEQ_END) return ERR_INPUT_PAST_END;
  if (c < 0) return c;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = r.next();
  }
  bool overflow = false;
  if (c == '&') {
    c = r.next();
    if (c == 'H' || c == 'h')
      c = read_based(r, r.next(), 16, field, &overflow);
    else if (c == 'O' || c == 'o')
      c = read_based(r, r.next(), 8, field, &overflow);
    if (negative) field->bits = uint64_t(0) - field->bits;
  } else {
    c = read_decimal(r, c, field, &overflow);
    if (negative) field->value = -field->value;
  }
  if (c < 0 && c != SEQ_END) return c;
  int code = skip_separator(r, c);
  if (code < 0) return code;
  return overflow ? ERR_OVERFLOW : 0;
}

int32_t number_field_store(const NumberField &field, int32_t type, void *target) {
  bool is_unsigned = type == NUMBER_UBYTE || type == NUMBER_UINTEGER || type == NUMBER_ULONG ||
                     type == NUMBER_UINTEGER64;
  if (type >= NUMBER_SINGLE) {
    long double v = field.integer ? (long double)(int64_t(field.bits)) : (long double)(field.value);
    if (type == NUMBER_SINGLE) {
      if (std::fabs(v) > 3.402823466E+38L) return ERR_OVERFLOW;
      *static_cast<float *>(target) = float(v);
    } else if (type == NUMBER_DOUBLE) {
      *static_cast<double *>(target) = double(v);
    } else {
      *static_cast<long double *>(target) = v;
    }
    return 0;
  }
  // Integer targets: the value as a signed or unsigned 64-bit number first.
  int64_t sv = 0;
  uint64_t uv = 0;
  if (field.integer) {
    sv = int64_t(field.bits);
    uv = field.bits;
  } else {
    double d = std::nearbyint(field.value);  // ties to even
    if (is_unsigned) {
      if (d < 0 || d >= 18446744073709551616.0) return ERR_OVERFLOW;
      uv = uint64_t(d);
    } else {
      if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return ERR_OVERFLOW;
      sv = int64_t(d);
    }
  }
  switch (type) {
    case NUMBER_BYTE:
      if (sv < INT8_MIN || sv > INT8_MAX) return ERR_OVERFLOW;
      *static_cast<int8_t *>(target) = int8_t(sv);
      return 0;
    case NUMBER_UBYTE:
      if (uv > UINT8_MAX) return ERR_OVERFLOW;
      *static_cast<uint8_t *>(target) = uint8_t(uv);
      return 0;
    case NUMBER_INTEGER:
      if (sv < INT16_MIN || sv > INT16_MAX) return ERR_OVERFLOW;
      *static_cast<int16_t *>(target) = int16_t(sv);
      return 0;
    case NUMBER_UINTEGER:
      if (uv > UINT16_MAX) return ERR_OVERFLOW;
      *static_cast<uint16_t *>(target) = uint16_t(uv);
      return 0;
    case NUMBER_LONG:
      if (sv < INT32_MIN || sv > INT32_MAX) return ERR_OVERFLOW;
      *static_cast<int32_t *>(target) = int32_t(sv);
      return 0;
    case NUMBER_ULONG:
      if (uv > UINT32_MAX) return ERR_OVERFLOW;
      *static_cast<uint32_t *>(target) = uint32_t(uv);
      return 0;
    case NUMBER_INTEGER64: *static_cast<int64_t *>(target) = sv; return 0;
    case NUMBER_UINTEGER64: *static_cast<uint64_t *>(target) = uv; return 0;
    default: return ERR_ILLEGAL_FUNCTION_CALL;
  }
}

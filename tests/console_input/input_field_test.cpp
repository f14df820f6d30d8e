// The field rules of INPUT as a table: what each type accepts while it is being typed, the
// value it stores, and where a typed line splits into fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/console/input/input.h"

namespace {

// Each type code is the target's size in bits, with INPUT_FLOAT added for floating-point targets;
// EXTENDED uses 256, which the editor tests pair with a long double target.
constexpr uint32_t BYTE = 8, INTEGER = 16, LONG = 32, INT64 = 64;
constexpr uint32_t SINGLE = INPUT_FLOAT | 32, DOUBLE = INPUT_FLOAT | 64,
                   EXTENDED = INPUT_FLOAT | 256;
// Adds the unsigned flag to an integer code, so U(INTEGER) takes 0 to 65535 and refuses a leading
// minus sign, as the table rows show.
constexpr uint32_t U(uint32_t type) { return type | INPUT_UNSIGNED; }

// Passes the string's bytes and length to input_field_check, which fills v only when it accepts.
// The default max of -1 gives no caller limit, yet 256 bytes are still refused for a string. With
// max 4, "abcde" is refused at its fifth byte.
bool check(const std::string &field, uint32_t type, InputFieldValue *v, int32_t max = -1) {
  return input_field_check(reinterpret_cast<const uint8_t *>(field.data()),
                           static_cast<int32_t>(field.size()), type, max, v);
}

// One row checks a field as typed so far: whether the keystroke that ends it is accepted and, if
// so, the value the target would get.
struct IntCase {
  const char *field;
  uint32_t type;
  bool accepted;
  int64_t stored;  // the target's value read back as its signed or unsigned type
};

// Reads the low bits of v.bits back at the target's width and signedness. For example, &HFFFF as
// INTEGER keeps 0xFFFF, and int16_t turns that into -1. 64-bit codes take the default branch, so
// U(INT64)'s all-ones result is expected as -1.
int64_t as_target(uint64_t bits, uint32_t type) {
  switch (type & INPUT_SIZE_BITS) {
    case 8: return (type & INPUT_UNSIGNED) ? int64_t(uint8_t(bits)) : int64_t(int8_t(bits));
    case 16: return (type & INPUT_UNSIGNED) ? int64_t(uint16_t(bits)) : int64_t(int16_t(bits));
    case 32: return (type & INPUT_UNSIGNED) ? int64_t(uint32_t(bits)) : int64_t(int32_t(bits));
    default: return int64_t(bits);
  }
}

// Prefixes such as "", "-", "&" and "&H" are accepted with the value 0 because each keystroke is
// checked on the field so far. A refused field means that key is dropped: typing 40000 into an
// INTEGER leaves 4000, as the editor test shows. Leading zeros, blanks, a plus sign, a minus
// before & and a decimal digit straight after & are all refused.
TEST(InputField, Integers) {
  const IntCase cases[] = {
      {"", INTEGER, true, 0},
      {"-", INTEGER, true, 0},
      {"4", INTEGER, true, 4},
      {"4000", INTEGER, true, 4000},
      {"40000", INTEGER, false, 0},  // the fourth zero
      {"32767", INTEGER, true, 32767},
      {"32768", INTEGER, false, 0},
      {"-32768", INTEGER, true, -32768},
      {"-32769", INTEGER, false, 0},
      {"0", INTEGER, true, 0},
      {"00", INTEGER, false, 0},
      {"007", INTEGER, false, 0},
      {"-0", INTEGER, true, 0},
      {"-05", INTEGER, false, 0},
      {"1-", INTEGER, false, 0},
      {"1 ", INTEGER, false, 0},
      {" 1", INTEGER, false, 0},
      {"+1", INTEGER, false, 0},
      {"1.5", INTEGER, false, 0},
      {"1e3", INTEGER, false, 0},
      {"&", INTEGER, true, 0},
      {"&H", INTEGER, true, 0},
      {"&h", INTEGER, true, 0},
      {"&O", INTEGER, true, 0},
      {"&HFFFF", INTEGER, true, -1},
      {"&hffff", INTEGER, true, -1},
      {"&H7fFf", INTEGER, true, 32767},
      {"&H10000", INTEGER, false, 0},  // refused at its last digit
      {"&H0FFFF", INTEGER, false, 0},  // more digits than FFFF has
      {"&HG", INTEGER, false, 0},
      {"&O177777", INTEGER, true, -1},
      {"&O200000", INTEGER, false, 0},
      {"&O8", INTEGER, false, 0},
      {"&17", INTEGER, false, 0},  // a digit right after "&" is refused here
      {"&X", INTEGER, false, 0},
      {"-&H1", INTEGER, false, 0},
      {"65535", U(INTEGER), true, 65535},
      {"65536", U(INTEGER), false, 0},
      {"-", U(INTEGER), false, 0},
      {"-1", U(INTEGER), false, 0},
      {"127", BYTE, true, 127},
      {"128", BYTE, false, 0},
      {"-128", BYTE, true, -128},
      {"&HFF", BYTE, true, -1},
      {"&O377", BYTE, true, -1},
      {"&O400", BYTE, false, 0},
      {"255", U(BYTE), true, 255},
      {"256", U(BYTE), false, 0},
      {"2147483647", LONG, true, 2147483647},
      {"2147483648", LONG, false, 0},
      {"-2147483648", LONG, true, -2147483648LL},
      {"&HFFFFFFFF", LONG, true, -1},
      {"&H100000000", LONG, false, 0},
      {"4294967295", U(LONG), true, 4294967295LL},
      {"9223372036854775807", INT64, true, INT64_MAX},
      {"9223372036854775808", INT64, false, 0},
      {"-9223372036854775808", INT64, true, INT64_MIN},
      {"-9223372036854775809", INT64, false, 0},
      {"10000000000000000000", INT64, false, 0},
      {"18446744073709551615", U(INT64), true, -1},
      {"18446744073709551616", U(INT64), false, 0},
      {"&HFFFFFFFFFFFFFFFF", INT64, true, -1},
      {"&H10000000000000000", INT64, false, 0},
      {"&O1777777777777777777777", INT64, true, -1},
      {"&O2000000000000000000000", INT64, false, 0},
  };
  // The trace names the field and type code of a failing row. v is zeroed for each row, so a value
  // left by one row cannot pass for the next. The stored value is checked only on rows that are
  // accepted.
  for (const IntCase &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.field + "\" type " + std::to_string(c.type));
    InputFieldValue v{};
    EXPECT_EQ(check(c.field, c.type, &v), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(as_target(v.bits, c.type), c.stored);
    }
  }
}

// stored is a long double, so one table can hold the expected values for SINGLE, DOUBLE and
// EXTENDED.
struct FloatCase {
  const char *field;
  uint32_t type;
  bool accepted;
  long double stored;
};

// An unfinished exponent ("1E", "1E+") is accepted and stores the mantissa alone. The letter D
// starts an exponent only for DOUBLE and EXTENDED. &H and &O fields are accepted for floating
// types too: &HFFFFFFFFFFFFFFFF stores -1, and &O17 stores 15.
TEST(InputField, FloatingPoint) {
  const FloatCase cases[] = {
      {"", SINGLE, true, 0},
      {"-", SINGLE, true, 0},
      {".", SINGLE, true, 0},
      {"-.", SINGLE, true, 0},
      {"1.5", SINGLE, true, 1.5L},
      {"-2.25", DOUBLE, true, -2.25L},
      {"0", SINGLE, true, 0},
      {"0.5", SINGLE, true, 0.5L},
      {"05", SINGLE, false, 0},
      {"0E1", SINGLE, false, 0},  // an exponent needs a significant digit
      {"E1", SINGLE, false, 0},
      {".E1", SINGLE, false, 0},
      {"1E", SINGLE, true, 1},
      {"1E+", SINGLE, true, 1},
      {"1e-", SINGLE, true, 1},
      {"1E+2", SINGLE, true, 100},
      {"1E02", SINGLE, false, 0},  // no leading zero in the exponent
      {"1E2.", SINGLE, false, 0},
      {"1.2.", SINGLE, false, 0},
      {"1D2", SINGLE, false, 0},  // D is not a SINGLE exponent
      {"1D2", DOUBLE, true, 100},
      {"1d-2", DOUBLE, true, 0.01L},
      {"1D2", EXTENDED, true, 100},
      {"1.5E+38", SINGLE, true, 1.5e38f},
      {"1.5E+380", SINGLE, false, 0},  // W would exceed 39
      {"3.402823E38", SINGLE, true, 3.402823e38f},
      {"3.402824E38", SINGLE, false, 0},
      {"4E38", SINGLE, false, 0},
      {"9E37", SINGLE, true, 9e37f},
      // Digits beyond the seventh pass the digit-wise test but not the largest SINGLE.
      {"340282360000000000000000000000000000000", SINGLE, false, 0},
      {"123456789", SINGLE, true, 123456789.0f},
      {"123456789.", SINGLE, true, 123456789.0f},
      {"123456789.5", SINGLE, false, 0},  // more than 8 significant digits with a fraction
      {"12345678.5", SINGLE, false, 0},
      {"1234567.5", SINGLE, true, 1234567.5f},
      {"123456789.0", SINGLE, true, 123456789.0f},  // a single zero is no fraction
      {"0.12345678", SINGLE, true, 0.12345678f},
      {"0.123456789", SINGLE, false, 0},
      {"0.000000012345678", SINGLE, true, 0.000000012345678f},
      {"1.401298E-45", SINGLE, true, 1.401298e-45f},
      {"1.4E-45", SINGLE, false, 0},  // S smaller than 1401298 at W = -44
      {"1E-46", SINGLE, false, 0},
      {"1.7976931E308", DOUBLE, true, 1.7976931e308},
      {"1.7976932E308", DOUBLE, false, 0},
      {"4.940656E-324", DOUBLE, true, 4.940656e-324},
      {"4.9E-324", DOUBLE, false, 0},
      {"1234567890123456.5", DOUBLE, false, 0},
      {"123456789012345.5", DOUBLE, true, 123456789012345.5},
      {"&H10", SINGLE, true, 16},
      {"&HFFFFFFFFFFFFFFFF", DOUBLE, true, -1},
      {"&O17", DOUBLE, true, 15},
      {"&H", DOUBLE, true, 0},
      {"&Z", DOUBLE, false, 0},
      {"1E999999999999999999999", EXTENDED, true, HUGE_VALL},  // the exponent saturates
      {"1E-999999999999999999999", EXTENDED, true, 0},
      {"1x", EXTENDED, false, 0},
  };
  for (const FloatCase &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.field + "\" type " + std::to_string(c.type));
    InputFieldValue v{};
    EXPECT_EQ(check(c.field, c.type, &v), c.accepted);
    if (!c.accepted) continue;
    // SINGLE rows are compared as float and every other row as double. So an EXTENDED row is
    // checked only to double precision, and its HUGE_VALL becomes infinity.
    if ((c.type & INPUT_SIZE_BITS) == 32)
      EXPECT_EQ(float(v.real), float(c.stored));
    else
      EXPECT_EQ(double(v.real), double(c.stored));
  }
}

// A SINGLE takes "." followed by 43 zeros but refuses a 44th zero. A DOUBLE with 200 zeros and
// then a digit is still accepted.
TEST(InputField, LeadingFractionZerosAreLimited) {
  InputFieldValue v{};
  std::string zeros43 = "." + std::string(43, '0');
  EXPECT_TRUE(check(zeros43, SINGLE, &v));
  EXPECT_FALSE(check(zeros43 + "0", SINGLE, &v));
  // A DOUBLE's 322 leading zeros do not fit on one line; 200 do.
  EXPECT_TRUE(check("." + std::string(200, '0') + "1", DOUBLE, &v));
}

// A string field accepts commas and quotes at this level. Where a line splits into fields is
// decided by input_line_split, tested below.
TEST(InputField, Strings) {
  InputFieldValue v{};
  EXPECT_TRUE(check("anything, \"at all\"", INPUT_STRING, &v));
  EXPECT_TRUE(check("abcd", INPUT_STRING, &v, 4));
  EXPECT_FALSE(check("abcde", INPUT_STRING, &v, 4));
  EXPECT_TRUE(check(std::string(255, 'x'), INPUT_STRING, &v));
  EXPECT_FALSE(check(std::string(256, 'x'), INPUT_STRING, &v));
}

// field is the number of the field in which the line ends, that is, where typing would go on. text
// is that field's content without its enclosing quotes.
struct SplitCase {
  const char *line;
  int32_t count;
  bool line_mode;
  bool valid;
  int32_t field;
  const char *text;
};

// A line is refused when it holds more fields than count, or when anything but a comma follows a
// closing quote. A quote that is still open is accepted. In line mode the whole line is field 1,
// exactly as typed.
TEST(InputField, LinesSplitIntoFields) {
  const SplitCase cases[] = {
      {"", 1, false, true, 1, ""},
      {"x,5", 2, false, true, 2, "5"},
      {"x,5,", 2, false, false, 0, ""},  // a third field
      {"x,", 2, false, true, 2, ""},
      {"\"a, b\"", 1, false, true, 1, "a, b"},
      {"\"a, b", 1, false, true, 1, "a, b"},  // still open
      {"\"a, b\"c", 1, false, false, 0, ""},  // only a comma after the closing quote
      {"\"a\",\"b", 2, false, true, 2, "b"},
      {"\"\"", 1, false, true, 1, ""},
      {"a\"b\"", 1, false, true, 1, "a\"b\""},  // a quote inside a field is a character
      {" \"a\"", 1, false, true, 1, " \"a\""},
      {"  x  ", 1, false, true, 1, "  x  "},  // blanks stay as typed
      {"a,\"b,c\",", 3, false, true, 3, ""},
      {"a,b", 1, true, true, 1, "a,b"},  // LINE INPUT: nothing is special
      {"\"q\",\"r\"x", 1, true, true, 1, "\"q\",\"r\"x"},
  };
  // field and text start at 0 and empty. They are compared only for valid rows, since nothing is
  // expected of them when a split is refused.
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.line);
    int32_t field = 0;
    std::string text;
    bool valid = input_line_split(reinterpret_cast<const uint8_t *>(c.line),
                                  static_cast<int32_t>(std::strlen(c.line)), c.count, c.line_mode,
                                  &field, &text);
    EXPECT_EQ(valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace

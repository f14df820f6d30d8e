// Fuzz target: INPUT's field rules over arbitrary bytes. The first byte picks the target
// type, the second the number of targets; the rest is the typed line. The rules never
// crash, and what they accept is a value of the target's type: integers within its range,
// SINGLE and DOUBLE finite, strings within a fixed length. An accepted field is also
// accepted again from its own digits (the check is a function of the text alone).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/console/input/input.h"

namespace {

const uint32_t TYPES[] = {
    INPUT_STRING,
    8,
    16,
    32,
    64,
    INPUT_UNSIGNED | 8,
    INPUT_UNSIGNED | 16,
    INPUT_UNSIGNED | 32,
    INPUT_UNSIGNED | 64,
    INPUT_FLOAT | 32,
    INPUT_FLOAT | 64,
    INPUT_FLOAT | 256,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 600) return 0;
  const uint32_t type = TYPES[data[0] % (sizeof TYPES / sizeof TYPES[0])];
  const int32_t count = 1 + data[1] % 4;
  const bool line_mode = data[1] & 0x80;
  const uint8_t *line = data + 2;
  const int32_t length = static_cast<int32_t>(size - 2);

  int32_t field = 0;
  std::string text;
  if (!input_line_split(line, length, count, line_mode, &field, &text)) return 0;
  if (field < 1 || field > count || text.size() > size_t(length)) abort();
  if (line_mode && (field != 1 || text.size() != size_t(length))) abort();

  const int32_t fixed = data[1] & 0x40 ? data[1] & 0x3F : -1;
  InputFieldValue v{};
  const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  if (!input_field_check(bytes, n, type, fixed, &v)) return 0;
  if (n > INPUT_MAX_TEXT) abort();
  const uint32_t bits = type & INPUT_SIZE_BITS;
  if (type & INPUT_STRING) {
    if (fixed >= 0 && n > fixed) abort();
  } else if (type & INPUT_FLOAT) {
    if (bits != 256 && !std::isfinite(v.real)) abort();
    if (bits == 32 && static_cast<long double>(static_cast<float>(v.real)) != v.real) abort();
  } else if (bits < 64 && (v.bits >> bits) != 0) {
    abort();  // more than the target's bits
  }
  InputFieldValue again{};
  if (!input_field_check(bytes, n, type, fixed, &again) || again.bits != v.bits ||
      !(again.real == v.real || (std::isnan(again.real) && std::isnan(v.real))))
    abort();
  return 0;
}

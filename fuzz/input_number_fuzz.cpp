// Fuzz target: the INPUT # number reader over arbitrary bytes. It never crashes, never
// reads past the input or puts back more than it read, answers only 0, 62 or Overflow,
// and stores into every target type without going out of range.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"

namespace {

struct Memory {
  const uint8_t *data;
  size_t size, at;
};

int next(void *context) {
  auto *m = static_cast<Memory *>(context);
  if (m->at >= m->size) return SEQ_END;
  if (m->data[m->at] == 26) return SEQ_END;  // Ctrl-Z: the end, never consumed
  return m->data[m->at++];
}

void back(void *context) {
  auto *m = static_cast<Memory *>(context);
  if (m->at == 0) abort();  // put back more than was read
  m->at--;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Memory memory{data, size, 0};
  ByteSource source{next, back, &memory};
  // Read fields until the end, as a program reading a whole file would.
  for (int fields = 0; fields < 10000; fields++) {
    size_t before = memory.at;
    NumberField field;
    int32_t code = number_field_read(source, &field);
    if (memory.at > size) abort();
    if (code == ERR_INPUT_PAST_END) break;
    if (code != 0 && code != ERR_OVERFLOW) abort();
    if (code == 0 && !field.integer && !std::isfinite(field.value)) abort();
    if (code == 0) {
      for (int32_t type = NUMBER_BYTE; type <= NUMBER_FLOAT; type++) {
        long double target = 0;
        int32_t stored = number_field_store(field, type, &target);
        if (stored != 0 && stored != ERR_OVERFLOW) abort();
      }
    }
    // Every field that is not the end consumes at least one byte, so reading terminates.
    if (memory.at == before) abort();
  }
  return 0;
}

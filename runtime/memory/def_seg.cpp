// DEF SEG, PEEK and POKE: DOS segment arithmetic over the emulated real-mode memory. The
// current segment is the one BLOAD and BSAVE use too (the file layer keeps it). Segment
// and offset are both held to 16 bits, so the highest address reached, FFFFh * 16 +
// FFFFh, lies inside the memory. Other threads write some of these bytes (the BIOS
// keyboard fields, the tick count), so every byte goes through the atomic accessors.
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/memory/memory.h"

namespace {

constexpr int32_t WORD_MIN = -65536, WORD_MAX = 65535;

bool in_word_range(int32_t value) { return value >= WORD_MIN && value <= WORD_MAX; }

uint32_t segment_address(int32_t offset) {
  return uint32_t(files_segment() & 0xFFFF) * 16 + (uint32_t(offset) & 0xFFFF);
}

}  // namespace

void rt_def_seg(int32_t segment, int32_t passed) {
  if (rt_error_pending()) return;
  if (!(passed & 1)) {
    files_set_segment(DEFAULT_DATA_SEGMENT);
    return;
  }
  if (!in_word_range(segment)) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  files_set_segment(segment & 0xFFFF);
}

int32_t rt_peek(int32_t offset) {
  if (rt_error_pending()) return 0;
  if (!in_word_range(offset)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return real_byte_load(segment_address(offset));
}

void rt_poke(int32_t offset, int32_t value) {
  if (rt_error_pending()) return;
  if (!in_word_range(offset)) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  real_byte_store(segment_address(offset), uint8_t(value));
}

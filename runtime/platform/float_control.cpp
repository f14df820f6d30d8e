// The x87 control word, the same instructions on every host (float_posix.cpp and
// float_win32.cpp hold the host's part: the division-fault signal or exception).
#include <cstdint>

#include "runtime/platform/platform.h"

void platform_set_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = uint16_t((cw & ~0x0F3Fu) | 0x0300u | 0x003Fu);  // 64-bit mantissa, nearest, all masked
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}

uint16_t platform_x87_control_word() {
#if defined(__x86_64__) || defined(__i386__)
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
#else
  return 0;
#endif
}

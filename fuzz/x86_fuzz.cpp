// Fuzz target: random machine code for CALL ABSOLUTE. The input's first two bytes are the
// routine's offset in its segment, the rest its code, placed there in the emulated memory
// (wrapping round the 64 KB segment). Whatever the bytes, the call must end in a far
// return, the "X86 Error" box with exit code 86, the zero opcode's exit with the byte at
// address 0, or the instruction budget: never a host access outside the emulated memory
// (the sanitizers watch) or a hang (libFuzzer's timeout). The box and the process exit
// reach the target through the runtime's test seams.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

constexpr uint16_t CODE_SEGMENT = 0x3000;
constexpr uint32_t CODE_BASE = uint32_t(CODE_SEGMENT) * 16;
constexpr uint64_t BUDGET = 1 << 16;

int32_t exits = 0, exit_code = -1, boxes = 0;
std::string box_title, box_text;

void on_exit(int32_t code) {
  exits++;
  exit_code = code;
}

int on_box(const char *text, const char *title, int, bool) {
  boxes++;
  box_title = title;
  box_text = text;
  return MESSAGE_BOX_ANSWER_OK;
}

void start() {
  pending_error = 0;
  screen_startup();
  strings_startup();
  screen_load_builtin_data();
  screen_enter_start_mode();
  call_absolute_set_test_seam(on_exit, BUDGET);
  platform_set_message_box_handler(on_box);
}

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = (start(), true);
  (void)started;
  if (size < 3 || size > 65536 + 2) return 0;
  const uint16_t offset = uint16_t(data[0] | (data[1] << 8));
  std::memset(real_memory + CODE_BASE, 0, 65536);
  for (size_t i = 2; i < size; i++) real_memory[CODE_BASE + ((offset + i - 2) & 0xFFFF)] = data[i];
  real_memory[0] = data[2];
  exits = boxes = 0;
  exit_code = -1;
  box_title.clear();
  rt_def_seg(CODE_SEGMENT, 1);
  rt_call_absolute(0, nullptr, offset);
  if (pending_error.load() != 0) std::abort();
  // Every segment base stays where a segment register can put it.
  for (uint32_t base : x86_cpu.base)
    if (base > 0xFFFF0 || base % 16 != 0) std::abort();
  if (exits == 0) {
    if (boxes != 0) std::abort();  // a return or the budget: no box
    return 0;
  }
  if (exits != 1) std::abort();
  if (boxes == 0) {
    if (exit_code != real_memory[0]) std::abort();  // the zero opcode
    return 0;
  }
  if (boxes != 1 || exit_code != 86 || box_title != "X86 Error") std::abort();
  if (!starts_with(box_text, "Unknown Opcode (") &&
      !starts_with(box_text, "Segment Limit Exceeded ("))
    std::abort();
  return 0;
}

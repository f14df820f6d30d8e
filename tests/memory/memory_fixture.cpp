/*
 * Gives the memory tests a shared fixture: SetUp clears the global caught record, puts DEF SEG
 * back to its default, and sends CALL ABSOLUTE's process-ending stop to catch_exit and its message
 * boxes to catch_box, which only record what they get. TearDown removes both hooks and clears any
 * error a test left pending.
 */
#include "tests/memory/memory_fixture.h"

CaughtExit caught;

namespace {

void catch_exit(int32_t code) {
  caught.calls++;
  caught.code = code;
}

int catch_box(const char *text, const char *title, int, bool) {
  caught.box_text = text;
  caught.box_title = title;
  return MESSAGE_BOX_ANSWER_OK;
}

}  // namespace

void MemoryTest::SetUp() {
  RuntimeTest::SetUp();
  caught = CaughtExit{};
  rt_def_seg(0, 0);
  call_absolute_set_test_seam(catch_exit, 0);
  platform_set_message_box_handler(catch_box);
}

void MemoryTest::TearDown() {
  call_absolute_set_test_seam(nullptr, 0);
  platform_set_message_box_handler(nullptr);
  rt_def_seg(0, 0);
  pending_error = 0;
}

const AsmSnippet &MemoryTest::snippet(const std::string &name) {
  for (const AsmSnippet &s : ASM_SNIPPETS)
    if (name == s.name) return s;
  ADD_FAILURE() << "no snippet " << name;
  return ASM_SNIPPETS[0];
}

// CODE_ADDRESS is CODE_SEGMENT times 16, so copying to that linear address and then setting DEF
// SEG to CODE_SEGMENT makes the routine start at offset 0.
void MemoryTest::call(const std::vector<uint8_t> &code, std::vector<uint16_t> arguments) {
  std::memcpy(real_memory + CODE_ADDRESS, code.data(), code.size());
  rt_def_seg(CODE_SEGMENT, 1);
  rt_call_absolute(int32_t(arguments.size()), arguments.data(), 0);
}

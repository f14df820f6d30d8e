// Shared fixture of the in-process memory tests: the runtime as start-up leaves it, the
// program's data segment, and CALL ABSOLUTE's process-ending stops and message boxes
// caught by the test instead of ending the test process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/memory/memory.h"
#include "runtime/platform/platform.h"
#include "tests/memory/x86_snippets.h"
#include "tests/support/runtime_fixture.h"

struct CaughtExit {
  int32_t calls = 0;
  int32_t code = -1;
  std::string box_title, box_text;
};
extern CaughtExit caught;

class MemoryTest : public RuntimeTest {
 protected:
  // Where the routines under test are placed: segment 3000h, offset 0.
  static constexpr uint16_t CODE_SEGMENT = 0x3000;
  static constexpr uint32_t CODE_ADDRESS = 0x30000;

  void SetUp() override;
  void TearDown() override;

  static uint32_t take_error() {
    const uint32_t e = pending_error.load();
    pending_error = 0;
    return e;
  }
  static const AsmSnippet &snippet(const std::string &name);
  // Places code at CODE_SEGMENT:0 and calls it with the argument words.
  static void call(const std::vector<uint8_t> &code, std::vector<uint16_t> arguments = {});
  static uint16_t word_at(uint32_t linear) {
    return uint16_t(real_memory[linear] | (real_memory[linear + 1] << 8));
  }
  static uint32_t dword_at(uint32_t linear) {
    return word_at(linear) | (uint32_t(word_at(linear + 2)) << 16);
  }
  static void put_word(uint32_t linear, uint16_t value) {
    real_memory[linear] = uint8_t(value);
    real_memory[linear + 1] = uint8_t(value >> 8);
  }
};

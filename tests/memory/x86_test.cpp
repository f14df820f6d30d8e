// CALL ABSOLUTE's interpreter on real 16-bit machine code: every instruction group it
// knows, the arguments and far return on its stack, the mouse interrupt, and every way a
// routine can fail (unknown opcodes, encodings no processor defines, accesses past a
// segment, a zero opcode) ending in the "X86 Error" box and exit code 86 or the byte at
// address 0, with open files flushed first.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/memory/memory_fixture.h"
#include "tests/support/support.h"

namespace {

using X86Test = MemoryTest;
const uint32_t SS_BASE = 0xFFFF0, DATA = 0x20000;

TEST_F(X86Test, TheMouseResetReportsTwoButtons) {
  call(snippet("mouse_reset").bytes);
  EXPECT_EQ(int16_t(x86_cpu.ax), -1);
  EXPECT_EQ(x86_cpu.bx, 2u);
  EXPECT_EQ(caught.calls, 0);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(X86Test, ImmediatesFillByteWordAndDoubleRegisters) {
  call(snippet("immediates").bytes);
  EXPECT_EQ(x86_cpu.ax, 0x3412u);
  EXPECT_EQ(x86_cpu.bx, 0x7856u);
  EXPECT_EQ(x86_cpu.cx, 0x9ABCu);
  EXPECT_EQ(x86_cpu.dx, 0x12345678u);
  EXPECT_EQ(x86_cpu.si, 0x1111u);
  EXPECT_EQ(x86_cpu.di, 0x2222u);
  EXPECT_EQ(x86_cpu.bp, 0x3333u);
  // The far return moves only SP's low 16 bits.
  EXPECT_EQ(x86_cpu.sp, 0x7777FFF4u);
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, SixteenBitAddressingUsesDsAndSsForBpAndTheOverrides) {
  real_memory[DATA + 0x200] = 0x99;
  call(snippet("mov_memory16").bytes);
  const uint8_t expected[6] = {0x34, 0x12, 0x56, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(real_memory + DATA + 0x100, expected, 6), 0);
  EXPECT_EQ(real_memory[DATA + 0x8F4], 0x12);
  EXPECT_EQ(word_at(SS_BASE + 0x200), 0x1234);    // [bp]: the stack segment
  EXPECT_EQ(real_memory[SS_BASE + 0x100], 0x34);  // ss:[bx]
  EXPECT_EQ(x86_cpu.dx & 0xFFFF, 0x9956u);        // ds:[bp] read the data segment
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, AccumulatorMovesWithDirectOffsets) {
  call(snippet("mov_accumulator").bytes);
  EXPECT_EQ(real_memory[DATA + 0x10], 0x9A);
  EXPECT_EQ(word_at(DATA + 0x12), 0xBEEF);
  EXPECT_EQ(dword_at(DATA + 0x14), 0xCAFE1234u);
  EXPECT_EQ(x86_cpu.bx, 0x12BEu);
  EXPECT_EQ(x86_cpu.ax, 0xCAFE1234u);
  EXPECT_EQ(dword_at(0x21020), 0xCAFE1234u);  // es:
}

TEST_F(X86Test, SegmentRegistersMoveAndReloadTheirBases) {
  put_word(0x21050, 0x3456);
  call(snippet("mov_segments").bytes);
  EXPECT_EQ(word_at(0x22030), 0x4321);  // fs:
  EXPECT_EQ(x86_cpu.dx, 0x4321u);       // gs: the same segment
  EXPECT_EQ(x86_cpu.si, 0x2000u);
  EXPECT_EQ(word_at(0x20040), 0x2100);  // es:[40h] := ds
  EXPECT_EQ(x86_cpu.di, 0x2100u);
  EXPECT_EQ(x86_cpu.bp, 0x2300u);
  EXPECT_EQ(x86_cpu.ax, uint32_t(CODE_SEGMENT));
  EXPECT_EQ(x86_cpu.es, 0x3456);
  EXPECT_EQ(x86_cpu.base[0], 0x34560u);
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, ThirtyTwoBitAddressingWithScaledIndexes) {
  call(snippet("addressing32").bytes);
  // [ebx+esi*4+20h] is 40h, overwritten later through [ecx].
  EXPECT_EQ(x86_cpu.ax, 0xDEADBEEFu);
  EXPECT_EQ(dword_at(DATA + 0x40), 0x01020304u);
  EXPECT_EQ(x86_cpu.dx & 0xFFFF, 0x7702u);
  EXPECT_EQ(x86_cpu.bp, 0x5555u);
  EXPECT_EQ(real_memory[SS_BASE + 0x110], 0x66);  // [esp+10h]: the stack segment
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, PushAndPopEveryGeneralRegister) {
  call(snippet("push_pop_registers").bytes);
  EXPECT_EQ(x86_cpu.ax, 0x7777u);
  EXPECT_EQ(x86_cpu.cx, 0x6666u);
  EXPECT_EQ(x86_cpu.dx, 0x5555u);
  EXPECT_EQ(x86_cpu.bp, 0x2222u);
  EXPECT_EQ(x86_cpu.di, 0x1111u);
  EXPECT_EQ(x86_cpu.bx, 0x89ABCDEFu);
  EXPECT_EQ(x86_cpu.si, 0x89ABCDEFu);
  // PUSH SP stored SP as it was before the push, so POP SP balanced the stack.
  EXPECT_EQ(x86_cpu.sp, 0u);
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, PushImmediatesAndMemoryOperands) {
  call(snippet("push_pop_memory").bytes);
  EXPECT_EQ(x86_cpu.di, 0xFFFFFFFDu);  // 66 6A: sign-extended to 32 bits
  EXPECT_EQ(x86_cpu.si, 0x12345678u);
  EXPECT_EQ(x86_cpu.bx, 0xFFFEu);  // 6A: sign-extended to a word
  EXPECT_EQ(x86_cpu.cx, 0x1234u);
  EXPECT_EQ(word_at(DATA + 0x12), 0xABCD);
  EXPECT_EQ(dword_at(DATA + 0x24), 0x11223344u);
  EXPECT_EQ(x86_cpu.dx, 0x5A5Au);  // push [bp]: the stack segment
  // pop [esp-2] addressed with ESP after the pop.
  EXPECT_EQ(word_at(SS_BASE + 0xFFFA), 0x4242);
  EXPECT_EQ(word_at(SS_BASE + 0xFFF8), 0x3344);  // left from push dword [20h]
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, PushAndPopSegmentRegisters) {
  call(snippet("push_pop_segments").bytes);
  EXPECT_EQ(x86_cpu.ds, 0x2200);
  EXPECT_EQ(x86_cpu.fs, uint16_t(DEFAULT_DATA_SEGMENT));
  EXPECT_EQ(x86_cpu.gs, 0xFFFF);
  EXPECT_EQ(x86_cpu.ax, uint32_t(CODE_SEGMENT));
  EXPECT_EQ(x86_cpu.bx, 0x2000u);
  EXPECT_EQ(x86_cpu.es, 0x2400);  // a 32-bit pop keeps the low word
  EXPECT_EQ(x86_cpu.ss, 0x2500);
  EXPECT_EQ(word_at(0x25000 + 0xFFFA), 0x7E7E);  // the new stack segment's base
  EXPECT_EQ(x86_cpu.cx, 0x7E7Eu);
  EXPECT_EQ(caught.calls, 0);
}

TEST_F(X86Test, ArgumentsArePushedInOrderUnderAFarReturnOfMinusOne) {
  call(snippet("arguments").bytes, {0x1111, 0x2222, 0x3333});
  EXPECT_EQ(x86_cpu.ax, 0x1111u);
  EXPECT_EQ(x86_cpu.bx, 0x2222u);
  EXPECT_EQ(x86_cpu.cx, 0x3333u);
  EXPECT_EQ(x86_cpu.dx, 0xFFFFu);
  EXPECT_EQ(x86_cpu.si, 0xFFFFu);
  EXPECT_EQ(x86_cpu.sp, 0u);  // retf 6 dropped the three words
  EXPECT_EQ(x86_cpu.ss, 0xFFFF);
  EXPECT_EQ(caught.calls, 0);
}

#ifndef _WIN32  // GNU as runs on the Linux build only
// Every source still assembles to the bytes kept beside it.
TEST_F(X86Test, KeptBytesAreWhatTheAssemblerMakes) {
  if (access("/usr/bin/as", X_OK) != 0 || access("/usr/bin/objcopy", X_OK) != 0)
    GTEST_SKIP() << "GNU as is not installed";
  char folder[] = "/tmp/x86_snippets_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  for (const AsmSnippet &s : ASM_SNIPPETS) {
    SCOPED_TRACE(s.name);
    std::ofstream(dir + "/a.s") << ".intel_syntax noprefix\n.code16\n" << s.source << "\n";
    ProcessOptions options;
    options.args = {"--32", "-o", dir + "/a.o", dir + "/a.s"};
    ASSERT_EQ(run_process("/usr/bin/as", options).exit_code, 0);
    options.args = {"-O", "binary", "-j", ".text", dir + "/a.o", dir + "/a.bin"};
    ASSERT_EQ(run_process("/usr/bin/objcopy", options).exit_code, 0);
    std::ifstream in(dir + "/a.bin", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, s.bytes);
  }
  for (const char *name : {"/a.s", "/a.o", "/a.bin"}) unlink((dir + name).c_str());
  rmdir(folder);
}
#endif

// ---- the mouse interrupt -------------------------------------------------------------------

struct MouseCase {
  int32_t mode;  // SCREEN mode, 0 the text screen
  int32_t frame_w, frame_h;
  int32_t x, y;         // window pixels
  int32_t glut_button;  // -1 none, else held
  uint16_t bx, cx, dx;
};

TEST_F(X86Test, MouseStatusInTheDriversCoordinates) {
  const MouseCase cases[] = {
      // Text: eight units per cell across and down (cells of 8 x 16 pixels).
      {0, 640, 400, 17, 40, -1, 0, 17, 20},
      {0, 640, 400, 639, 399, 0, 1, 639, 199},
      // SCREEN 13 reports 640 positions across its 320 pixels.
      {13, 320, 200, 100, 50, 2, 2, 200, 50},
      {13, 320, 200, 319, 199, -1, 0, 638, 199},
      {12, 640, 480, 100, 50, 0, 1, 100, 50},
      {12, 640, 480, 5, 6, 1, 0, 5, 6},  // the middle button is not reported
  };
  const std::vector<uint8_t> &code = snippet("mouse_status").bytes;
  for (const MouseCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    if (c.mode != 0) rt_screen(c.mode, 0, 0, 0, 0, 1);
    mouse_reset();
    mouse_mapping_store(MouseMapping{0, 0, 1.0f, 1.0f, c.frame_w - 1, c.frame_h - 1});
    on_glut_passive_motion(c.x, c.y);
    if (c.glut_button >= 0) on_glut_mouse(c.glut_button, 0, c.x, c.y);
    while (rt_mouse_input()) {
    }
    call(code);
    EXPECT_EQ(word_at(CODE_ADDRESS + 0x80), c.bx);
    EXPECT_EQ(word_at(CODE_ADDRESS + 0x82), c.cx);
    EXPECT_EQ(word_at(CODE_ADDRESS + 0x84), c.dx);
    EXPECT_EQ(take_error(), 0u);
    rt_screen(0, 0, 0, 0, 0, 1);
  }
  mouse_reset();
}

// ---- what ends the process ----------------------------------------------------------------

struct FailingCode {
  const char *assembly;  // what the bytes are, or why no processor takes them
  std::vector<uint8_t> bytes;
  const char *text;
};

TEST_F(X86Test, UnknownCodeShowsTheBoxAndEndsWith86) {
  const FailingCode cases[] = {
      {"nop", {0x90}, "Unknown Opcode (90)"},
      {"add ax, 1", {0x05, 0x01, 0x00}, "Unknown Opcode (05)"},
      {"mov ax, 1; jmp $", {0xB8, 0x01, 0x00, 0xEB, 0xFE}, "Unknown Opcode (EB)"},
      {"mov cs, ax", {0x8E, 0xC8}, "Unknown Opcode (8E)"},
      {"mov <segment 6>, ax", {0x8E, 0xF0}, "Unknown Opcode (8E)"},
      {"mov ax, <segment 7>", {0x8C, 0xF8}, "Unknown Opcode (8C)"},
      {"inc ax (FF /0)", {0xFF, 0xC0}, "Unknown Opcode (FF)"},
      {"pop /1", {0x8F, 0xC8}, "Unknown Opcode (8F)"},
      {"mov /1 byte", {0xC6, 0xC8, 0x00}, "Unknown Opcode (C6)"},
      {"mov /7 word", {0xC7, 0xF8, 0x00, 0x00}, "Unknown Opcode (C7)"},
      {"syscall", {0x0F, 0x05}, "Unknown Opcode (0F)"},
      {"a repeated prefix", {0x66, 0x66, 0xB8, 0, 0, 0, 0}, "Unknown Opcode (66)"},
      {"mov ax, [ffffh]: a word past the segment",
       {0x8B, 0x06, 0xFF, 0xFF},
       "Segment Limit Exceeded (0050:0000FFFF)"},
      {"mov eax, [dword 10000h]",
       {0x67, 0x66, 0x8B, 0x05, 0x00, 0x00, 0x01, 0x00},
       "Segment Limit Exceeded (0050:00010000)"},
      {"mov al, [ebx*8+0fffffff0h] (wraps to 4 GB)",
       {0x67, 0x8A, 0x04, 0xDD, 0xF0, 0xFF, 0xFF, 0xFF},
       "Segment Limit Exceeded (0050:FFFFFFF0)"},
      {"mov sp, 1; push ax", {0xBC, 0x01, 0x00, 0x50}, "Segment Limit Exceeded (FFFF:0000FFFF)"},
  };
  for (const FailingCode &c : cases) {
    SCOPED_TRACE(c.assembly);
    caught = CaughtExit{};
    call(c.bytes);
    EXPECT_EQ(caught.calls, 1);
    EXPECT_EQ(caught.code, 86);
    EXPECT_EQ(caught.box_title, "X86 Error");
    EXPECT_EQ(caught.box_text, c.text);
  }
}

TEST_F(X86Test, AZeroOpcodeEndsWithTheByteAtAddressZero) {
  real_memory[0] = 42;
  call({0xB0, 0x01, 0x00});
  EXPECT_EQ(caught.calls, 1);
  EXPECT_EQ(caught.code, 42);
  EXPECT_EQ(caught.box_title, "");  // no box
  EXPECT_EQ(x86_cpu.ax & 0xFF, 1u);
}

TEST_F(X86Test, FilesAreFlushedBeforeTheProcessEnds) {
  char path[] = "/tmp/x86_flush_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  rt_open(bstr_from_cstr(path), OPEN_OUTPUT, 0, 0, 1, 0, 0);
  rt_print_file(1, bstr_from_cstr("kept"), 0, 0, 1);
  ASSERT_EQ(take_error(), 0u);
  call({0x90});
  EXPECT_EQ(caught.code, 86);
  std::ifstream in(path, std::ios::binary);  // the line ends as written
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept\r\n");
  unlink(path);
}

// A routine that never ends is run in slices; with the test's budget the call gives up.
TEST_F(X86Test, ARoutineThatNeverReturnsRunsUntilStopped) {
  std::vector<uint8_t> segment(65536);
  for (size_t i = 0; i < segment.size(); i += 2) {
    segment[i] = 0xB0;  // mov al, 0 forever: IP wraps within the segment
    segment[i + 1] = 0x00;
  }
  call_absolute_set_test_seam(nullptr, 100000);
  call(segment);
  EXPECT_EQ(caught.calls, 0);
  EXPECT_EQ(take_error(), 0u);
  X86Fault fault{};
  EXPECT_EQ(x86_run(x86_cpu, 1000, &fault), X86_BUDGET_SPENT);
}

TEST_F(X86Test, BadArgumentsRaiseErrors) {
  const uint16_t words[1] = {0};
  expect_each_raises({{"offset 65536", [] { rt_call_absolute(0, nullptr, 65536); }},
                      {"offset -65537", [] { rt_call_absolute(0, nullptr, -65537); }}},
                     ERR_OVERFLOW);
  expect_each_raises({{"negative count", [] { rt_call_absolute(-1, nullptr, 0); }},
                      {"words missing", [] { rt_call_absolute(2, nullptr, 0); }},
                      {"more words than the stack holds",
                       [] {
                         static uint16_t many[40000];
                         rt_call_absolute(40000, many, 0);
                       }}},
                     ERR_ILLEGAL_FUNCTION_CALL);
  pending_error = ERR_OVERFLOW;
  rt_call_absolute(1, words, 0);  // nothing runs while an error is pending
  EXPECT_EQ(caught.calls, 0);
  pending_error = 0;
}

}  // namespace

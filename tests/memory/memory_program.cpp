// A small program on the runtime for the CALL ABSOLUTE process tests. Its first argument
// picks what it does once its window shows the screen:
//   mouse MODE    SCREEN MODE (0 the text screen), prints "ready W H" with the frame size,
//                 then reads every mouse event and calls a routine doing INT 33h function 3,
//                 printing "m BX CX DX" whenever the answer changes
//   unknown FILE  writes "kept" to FILE (left open), then calls a NOP: the "X86 Error" box
//   zero CODE     calls a routine whose next opcode is 0 with CODE at address 0
//   loop          prints "looping" and calls a routine that never returns
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/memory/memory.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/memory/x86_snippets.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode, argument;
constexpr uint16_t CODE_SEGMENT = 0x3000;

void statement_end() { program_event_check(); }

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

void wait_until_shown() {
  program_wait_for_window(statement_end);
  display_wait_frame();
  display_wait_frame();
  pause_ms(200);
}

const std::vector<uint8_t> &snippet(const std::string &name) {
  for (const AsmSnippet &s : ASM_SNIPPETS)
    if (name == s.name) return s.bytes;
  std::abort();
}

// POKEs the routine at CODE_SEGMENT:0, the way a BASIC program would.
void poke_routine(const std::vector<uint8_t> &code) {
  rt_def_seg(CODE_SEGMENT, 1);
  for (size_t i = 0; i < code.size(); i++) rt_poke(int32_t(i), code[i]);
}

int32_t peek_word(int32_t offset) { return rt_peek(offset) | (rt_peek(offset + 1) << 8); }

void mouse_loop() {
  const int32_t screen_mode = std::atoi(argument.c_str());
  if (screen_mode != 0) rt_screen(screen_mode, 0, 0, 0, 0, 1);
  wait_until_shown();
  const Image *page = display_image;
  say("ready " + std::to_string(page->is_text ? page->size_x * 8 : page->size_x) + " " +
      std::to_string(page->is_text ? page->size_y * 16 : page->size_y));
  poke_routine(snippet("mouse_status"));
  std::string last;
  for (;;) {
    while (rt_mouse_input()) {
    }
    rt_call_absolute(0, nullptr, 0);
    const std::string now = "m " + std::to_string(peek_word(0x80)) + " " +
                            std::to_string(peek_word(0x82)) + " " + std::to_string(peek_word(0x84));
    if (now != last) say(now);
    last = now;
    pause_ms(5);
  }
}

void main_module() {
  if (mode == "mouse") mouse_loop();
  wait_until_shown();
  if (mode == "unknown") {
    rt_open(bstr_from_cstr(argument.c_str()), OPEN_OUTPUT, 0, 0, 1, 0, 0);
    rt_print_file(1, bstr_from_cstr("kept"), 0, 0, 1);
    poke_routine({0x90});
  } else if (mode == "zero") {
    rt_def_seg(0, 1);
    rt_poke(0, std::atoi(argument.c_str()));
    poke_routine({0xB0, 0x01, 0x00});  // mov al, 1 then opcode 0
  } else if (mode == "loop") {
    std::vector<uint8_t> code(65536);
    for (size_t i = 0; i < code.size(); i += 2) code[i] = 0xB0;  // mov al, 0 all round
    poke_routine(code);
    say("looping");
  }
  rt_call_absolute(0, nullptr, 0);
  say("returned");
  rt_control.exit_now.store(1);
  program_thread_park();
}

}  // namespace

int main(int argc, char **argv) {
  mode = argc > 1 ? argv[1] : "loop";
  argument = argc > 2 ? argv[2] : "";
  runtime_main(argc, argv, main_module);
}

// A small program on the runtime for the drawing window test: SCREEN 12, then lines, a
// box, circles, a painted box and a DRAW figure; it prints "drawn" and waits until the
// process is ended. With a file name as its argument it also writes its page as a PNG.
#include <cstdio>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string png_path;

void statement_end() { program_event_check(); }

void main_module() {
  program_wait_for_window(statement_end);
  rt_screen(12, 0, 0, 0, 0, 1);
  rt_line(20, 20, 300, 200, 14, 0, 0, 1 | 8);            // LINE (20,20)-(300,200),14
  rt_line(20, 200, 300, 20, 10, 0, 0xF0F0, 1 | 8 | 16);  // styled
  rt_line(10, 10, 310, 210, 15, 1, 0, 1 | 8);            // B
  rt_circle(480, 120, 80, 12, 0, 0, 0, 2);               // CIRCLE (480,120),80,12
  rt_circle(480, 120, 40, 13, 0, 3.141592653589793, 0, 2 | 4 | 8);
  rt_line(100, 300, 250, 420, 15, 1, 0, 1 | 8);  // LINE (100,300)-(250,420),15,B
  rt_paint(150, 350, 9, 15, 0, 2 | 4);           // PAINT (150,350),9,15
  rt_pset(400, 300, 0, 0);
  const char commands[] = "C11 R100 D100 L100 U100 BF10 P3,11";
  rt_draw(bstr_from_text(commands, sizeof commands - 1));
  statement_end();
  if (!png_path.empty()) image_write_png(display_index, png_path.c_str());
  printf("drawn %d\n", static_cast<int>(pending_error.load()));
  fflush(stdout);
  for (;;) {
    platform_sleep_ms(9);
    statement_end();
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) png_path = argv[1];
  runtime_main(argc, argv, main_module);
}

// A small program on the runtime for the font window tests: it loads DejaVuSansMono at 16
// rows with MONOSPACE, gives it to the screen and prints "HH  HH" on the first row, then
// loads 20 more fonts (the font tables grow while the page is shown) and reports the
// font's cell width on stdout ("font <width>").
//   screen12  on a SCREEN 12 page (glyphs painted by the PRINT engine)
//   text      on the start-up text screen (cells drawn by the composer)
#include <cstdio>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/fonts/fonts.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string scenario;

void statement_end() {
  program_park_on_stop();
  program_report_error();
  bstr_free_temporaries(0, 0);
}

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

void main_module() {
  program_wait_for_window(statement_end);
  if (scenario == "screen12") rt_screen(12, 0, 0, 0, 0, 1);
  statement_end();
  int32_t font = rt_load_font(bstr_from_cstr("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                              16, bstr_from_cstr("MONOSPACE"), 1);
  statement_end();
  rt_set_font(font, 0, 0);
  statement_end();
  rt_locate(1, 1, 0, 0, 0, 3);
  rt_print(bstr_from_cstr("HH  HH"), 0);
  statement_end();
  // More fonts than the tables first hold: they grow while the composer shows the page.
  for (int i = 0; i < 20; i++) {
    rt_load_font(bstr_from_cstr("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 10 + i, nullptr,
                 0);
    statement_end();
  }
  say("font " + std::to_string(rt_font_width(font, 1)));
  for (;;) pause_ms(20);
}

}  // namespace

int main(int argc, char **argv) {
  scenario = argc > 1 ? argv[1] : "";
  runtime_main(argc, argv, main_module);
}

// A small program on the runtime for the image-statement window tests. Its first argument
// picks the scenario, the second names a work folder where the driver creates "go1",
// "go2", ... to move it on; each step is reported on stdout, one line each.
//   width    WIDTH 80,50 and text on rows 1 and 50; at go1 WIDTH 40,25 and text; at go2
//            WIDTH 80,43 and text
//   palette  SCREEN 13, PALETTE 0 to red; at go1 colour 0 becomes green through the VGA
//            colour registers (OUT &H3C8 / &H3C9)
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string folder;

void statement_end() {
  program_park_on_stop();
  program_report_error();
}

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

void wait_for_file(const std::string &name) { program_wait_for_file(folder, name, statement_end); }

void print_at(int row, int column, const char *text) {
  rt_locate(row, column, 0, 0, 0, 3);
  rt_print(bstr_from_cstr(text), 0);
  bstr_free_temporaries(0, 0);
  statement_end();
}

void width_scenario() {
  rt_width(0, 80, 50, 3);
  print_at(1, 1, "top of fifty");
  print_at(50, 1, "row fifty");
  say("step 80x50");
  wait_for_file("go1");
  rt_width(0, 40, 25, 3);
  print_at(1, 1, "wide");
  print_at(25, 1, "row 25");
  say("step 40x25");
  wait_for_file("go2");
  rt_width(0, 80, 43, 3);
  print_at(43, 1, "row 43");
  say("step 80x43");
}

void palette_scenario() {
  rt_screen(13, 0, 0, 0, 0, 1);
  rt_palette(0, 63, 1);  // background red
  say("step red");
  wait_for_file("go1");
  rt_out(0x3C8, 0);
  for (int v : {0, 63, 0}) rt_out(0x3C9, v);
  say("step green");
}

std::string scenario;

void main_module() {
  program_wait_for_window(statement_end);
  if (scenario == "width")
    width_scenario();
  else if (scenario == "palette")
    palette_scenario();
  statement_end();
  for (;;) pause_ms(20);
}

}  // namespace

int main(int argc, char **argv) {
  scenario = argc > 1 ? argv[1] : "";
  folder = argc > 2 ? argv[2] : ".";
  runtime_main(argc, argv, main_module);
}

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
#include "runtime/frame/frame.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

namespace {

std::string folder;

void say(const std::string &line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

void statement_end() {
  if (rt_control.event_pending.load()) {
    rt_control.event_pending = 0;
    if (rt_control.stop_all.load()) program_thread_park();
  }
  if (pending_error) {
    say("error " + std::to_string(pending_error.load()));
    pending_error = 0;
  }
}

void pause_ms(int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    platform_sleep_ms(5);
    statement_end();
  }
}

void wait_for_file(const std::string &name) {
  struct stat st;
  while (stat((folder + "/" + name).c_str(), &st) != 0) pause_ms(5);
}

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
  while (!rt_control.window_created.load()) pause_ms(5);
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

// A small program on the runtime for the printing window tests. Its first argument picks
// what the main module does; every report goes to stdout, one line each.
//   exit    LPRINT three lines, report "printed", then end as END does (no key waited for)
//   idle    on a clock running 20 times as fast, LPRINT two lines, report "printed", then
//           wait: the main loop prints the page once LPRINT has been idle 10 (fast) seconds
//   burst   LPRINT 61 lines and print the screen, report "printed", then report "alive"
//           every 50 ms until the window is closed
#include <atomic>
#include <chrono>
#include <string>

#include "runtime/platform/platform.h"
#include "runtime/print/print.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode;

// What the generated code does after every statement, reduced to shutdown.
void statement_end() {
  bstr_free_temporaries(0, 0);
  program_park_on_stop();
}

void lprint(const std::string &text) {
  rt_lprint(bstr_from_text(text.data(), static_cast<int32_t>(text.size())), 1);
  statement_end();
}

void pause_ms(int ms) { program_pause_ms(ms, statement_end); }

// The elapsed clock running 20 times as fast from the moment it is installed.
int64_t real_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::atomic<int64_t> fast_from_real{0}, fast_from_elapsed{0};
int64_t fast_clock() { return fast_from_elapsed.load() + (real_ms() - fast_from_real.load()) * 20; }

}  // namespace

void main_module() {
  if (mode == "exit") {
    lprint("Printed at the end");
    lprint("second line");
    lprint("third line");
    say("printed");
    rt_control.exit_now = 1;
    program_thread_park();
  }
  if (mode == "idle") {
    fast_from_elapsed = platform_elapsed_ms();
    fast_from_real = real_ms();
    platform_set_clock_source(fast_clock, nullptr);
    lprint("Printed when idle");
    lprint("second line");
    say("printed");
    for (;;) pause_ms(50);
  }
  if (mode == "burst") {
    for (int i = 1; i <= 61; i++) lprint("line " + std::to_string(i));
    rt_print_image(0);
    statement_end();
    say("printed");
    for (;;) {
      pause_ms(50);
      say("alive");
    }
  }
  say("unknown mode " + mode);
  for (;;) pause_ms(50);
}

int main(int argc, char **argv) {
  if (argc > 1) mode = argv[1];
  runtime_main(argc, argv, main_module);
}

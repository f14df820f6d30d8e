// A small program on the runtime for the INPUT window tests: on the screen its first
// argument names ("text": SCREEN 0, "graphics": SCREEN 12) it runs, in turn,
//   INPUT "n"; n%              (an INTEGER)
//   LINE INPUT "line? "; s$
//   INPUT "a$, b"; a$, b!      (a string and a SINGLE)
//   LOCATE 10, 1: PRINT 76 dots; : INPUT "", l&   (the field fills the row exactly)
// Before each one it reports "ask <name>" on stdout, after it the stored value(s); at the
// end "done".
#include <cstdio>
#include <string>

#include "runtime/console/input/input.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

void statement_end() {
  program_park_on_stop();
  program_report_error();
  bstr_free_temporaries(0, 0);
}

void print_text(const std::string &text) {
  rt_print(bstr_from_text(text.data(), static_cast<int32_t>(text.size())), 0);
  statement_end();
}

std::string text_of(BasicString *s) {
  return std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
}

std::string scenario;

void main_module() {
  while (!rt_control.window_created.load()) {
    platform_sleep_ms(5);
    statement_end();
  }
  if (scenario == "graphics") rt_screen(12, 0, 0, 0, 0, 1);
  statement_end();

  int16_t n = 0;
  print_text("n? ");
  input_targets[1] = {&n, 16};
  say("ask n");
  rt_input(1, 1);
  statement_end();
  say("n=" + std::to_string(n));

  BasicString *s = bstr_new(0, 0);
  print_text("line? ");
  input_targets[1] = {s, INPUT_STRING | INPUT_LINE};
  say("ask line");
  rt_input(1, 1);
  statement_end();
  say("line=[" + text_of(s) + "]");

  BasicString *a = bstr_new(0, 0);
  float b = 0;
  print_text("a$, b? ");
  input_targets[1] = {a, INPUT_STRING};
  input_targets[2] = {&b, INPUT_FLOAT | 32};
  say("ask ab");
  rt_input(2, 1);
  statement_end();
  char number[32];
  std::snprintf(number, sizeof number, "%g", double(b));
  say("a=[" + text_of(a) + "] b=" + number);

  int32_t l = 0;
  rt_locate(10, 1, 0, 0, 0, 3);
  print_text(std::string(76, '.'));
  input_targets[1] = {&l, 32};
  say("ask l");
  rt_input(1, 1);
  statement_end();
  say("l=" + std::to_string(l));
  say("done");
  for (;;) {
    platform_sleep_ms(20);
    statement_end();
  }
}

}  // namespace

int main(int argc, char **argv) {
  scenario = argc > 1 ? argv[1] : "text";
  runtime_main(argc, argv, main_module);
}

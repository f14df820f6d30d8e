// A C++ program of its own on the installed runtime: a console program (no window) whose
// main module builds strings with the runtime's string calls and prints them through
// PRINT's engine, then ends with END. Expected output, one line each:
//   outside: 42
//   ***
//   arguments: <the command line's arguments>
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

void main_module() {
  uint32_t mark = bstr_temp_mark();
  BasicString *answer = bstr_add(bstr_from_cstr("outside:"), rt_str_long(6 * 7));
  rt_print(answer, 1);
  rt_print(rt_string_fill(3, '*'), 1);
  rt_print(bstr_add(bstr_from_cstr("arguments: "), rt_command()), 1);
  bstr_free_temporaries(mark, 0);
  rt_end();
}

}  // namespace

int main(int argc, char **argv) { runtime_console_main(argc, argv, main_module); }

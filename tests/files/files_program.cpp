// A translated-program stand-in that writes a file and then ends in one of the ways a
// program can end. Arguments: mode, file path.
//   close       under the runtime's start-up: writes "line <i>" lines for ever, one every
//               millisecond, printing "wrote <i>" every 100 lines (the test closes the window
//               or presses Break)
//   polled      as close, but the program polls for close requests (_EXIT) and only
//               reports them, "close asked <value>", writing on
//   end         under the runtime's start-up: 500 lines, prints "ending", then END
//   untrapped   direct: 500 lines, then an error with ON ERROR set but no handler (exit 99)
//   critical    direct: 500 lines, then critical error 11
#include <cstdio>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"

namespace {

std::string mode, file_path;

void write_line(int i) {
  uint32_t mark = bstr_temp_mark();
  std::string text = "line " + std::to_string(i);
  rt_print_file(1, bstr_from_text(text.data(), int32_t(text.size())), 0, 0, 1);
  bstr_free_temporaries(mark, 0);
}

void main_routine() {
  if (rt_main_prologue(0)) return;
  uint32_t mark = bstr_temp_mark();
  rt_open(bstr_from_text(file_path.data(), int32_t(file_path.size())), OPEN_OUTPUT, 0, 0, 1, 0, 0);
  bstr_free_temporaries(mark, 0);
  if (mode == "close" || mode == "polled") {
    for (int i = 1;; i++) {
      write_line(i);
      if (mode == "polled") {
        if (int32_t asked = rt_exit_query()) {
          std::printf("close asked %d\n", asked);
          std::fflush(stdout);
        }
      }
      if (i % 100 == 0) {
        std::printf("wrote %d\n", i);
        std::fflush(stdout);
      }
      platform_sleep_ms(1);
      if (rt_control.event_pending.load()) rt_event_check(i);
    }
  }
  for (int i = 1; i <= 500; i++) write_line(i);
  if (mode == "end") {
    std::printf("ending\n");
    std::fflush(stdout);
    rt_end();
  }
  if (mode == "untrapped") {
    handler_set = 1;
    rt_error(ERR_BAD_FILE_MODE);
    rt_event_check(10);
  } else if (mode == "critical") {
    rt_error(ERR_DIVISION_BY_ZERO);
  }
  platform_exit(3);  // not reached
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s mode path\n", argv[0]);
    return 2;
  }
  mode = argv[1];
  file_path = argv[2];
  if (mode != "close" && mode != "polled" && mode != "end") {
    program_main_module = main_routine;
    main_routine();
    return 0;
  }
  runtime_main(argc, argv, main_routine);
}

// The console start-up: the tables the program's first statement may touch, prepared in
// the same order as the window start-up, then the program, timer and main-loop threads.
// The start thread only waits: the main loop's exit path ends the process.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/base/base.h"
#include "runtime/conductor/conductor.h"
#include "runtime/console/display/display.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/time/time.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/real_memory/real_memory.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

std::string console_program_name = "the program";

// An unhandled error has no dialog to ask: it is reported on standard error, in the form
// the error dialog shows ("Line:N" and the message), and the program ends.
int console_error_report(const char *text, const char *title, int buttons, bool) {
  std::fflush(stdout);
  std::string shown = text;
  for (char &c : shown)
    if (c == '\n') c = ' ';
  const std::string continue_question = " Continue?";
  if (shown.size() >= continue_question.size() &&
      shown.compare(shown.size() - continue_question.size(), continue_question.size(),
                    continue_question) == 0)
    shown.resize(shown.size() - continue_question.size());
  std::fprintf(stderr, "%s: %s: %s\n", console_program_name.c_str(), title, shown.c_str());
  files_close_all();
  platform_exit(CONSOLE_EXIT_ERROR);
  return buttons == MESSAGE_BOX_OK ? MESSAGE_BOX_ANSWER_OK : MESSAGE_BOX_ANSWER_NO;
}

void build_command_line(int argc, char **argv) {
  std::string line = join_command_line(argc, argv);
  BasicString *s = bstr_new(uint32_t(line.size()), 0);
  if (s && !line.empty()) memcpy(s->data, line.data(), line.size());
  rt_control.command_line = s;
}

[[noreturn]] void fail_start(const char *what) {
  std::fprintf(stderr, "The program could not start: %s.\n", what);
  platform_exit(1);
}

}  // namespace

void runtime_console_main(int argc, char **argv, void (*main_module)()) {
  program_main_module = main_module;
  if (argc > 0 && argv[0] && *argv[0]) console_program_name = argv[0];
  platform_set_message_box_handler(console_error_report);
  // Nothing is ever shown: END asks for no key, and no frame is wanted.
  rt_control.screen_hidden = 1;
  display_startup();
  keyboard_startup();
  timer_startup();
  rt_control.env_count = platform_environment_count();
  screen_startup();
  memset(real_memory, 0, sizeof real_memory);
  variable_storage_startup();
  strings_startup();
  build_command_line(argc, argv);
  // TIMER counts from midnight; the console start does not wait for a second to begin.
  rt_control.clock_start_ms = clock_ms();
  int64_t now = platform_calendar_seconds();
  LocalTime local;
  if (now != -1 && platform_local_time(now, &local))
    rt_control.day_start_ms =
        (int64_t(local.hour) * 3600 + local.minute * 60 + local.second) * 1000;
  screen_load_builtin_data();
  screen_enter_start_mode();
  if (dest_image) dest_image->is_console = 1;  // PRINT goes to standard output
  if (!platform_thread_start(program_thread_main)) fail_start("no thread for the program");
  if (!platform_thread_start(timer_thread_main)) fail_start("no thread for the timer");
  mainloop_running = 1;
  if (!platform_thread_start(mainloop_thread_main)) fail_start("no thread for the main loop");
  for (;;) platform_sleep_ms(1000);
}

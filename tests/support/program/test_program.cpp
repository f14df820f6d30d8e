// Shared pieces of the test programs: output lines, the reduced statement end and waits.
#include "tests/support/program/test_program.h"

#include <sys/stat.h>

#include <cstdio>

#include "runtime/errors/errors.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"

void say(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The pending flag is cleared before stop_all is read, so a pending event that is not a stop is
// dropped here, and only a stop parks the thread.
void program_park_on_stop(const char *announce) {
  if (!rt_control.event_pending.load()) return;
  rt_control.event_pending = 0;
  if (!rt_control.stop_all.load()) return;
  if (announce != nullptr) say(announce);
  program_thread_park();
}

// The flag is read first so that rt_event_check, with argument 0, is entered only when an event is
// waiting.
void program_event_check() {
  if (rt_control.event_pending.load()) rt_event_check(0);
}

void program_report_error() {
  if (!pending_error) return;
  say("error " + std::to_string(pending_error.load()));
  pending_error = 0;
}

void program_pause_ms(int ms, StatementEnd statement_end) {
  // The wait is rounded up to whole 5 ms steps: ms 12 sleeps three times (15 ms), and ms 0 or less
  // returns at once without ending a statement.
  for (int waited = 0; waited < ms; waited += 5) {
    platform_sleep_ms(5);
    statement_end();
  }
}

void program_wait_for_file(const std::string &folder, const std::string &name,
                           StatementEnd statement_end) {
  const std::string path = folder + "/" + name;
  struct stat st;
  while (stat(path.c_str(), &st) != 0) program_pause_ms(5, statement_end);
}

void program_wait_for_window(StatementEnd statement_end) {
  while (!rt_control.window_created.load()) program_pause_ms(5, statement_end);
}

// program_thread_park is declared [[noreturn]] here, so exit_now must be set before the call.
void program_finish() {
  rt_control.exit_now = 1;
  program_thread_park();
}

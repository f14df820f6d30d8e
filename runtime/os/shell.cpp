// SHELL in its six forms: a command through /bin/sh, waited for or not, shown (sharing the
// terminal) or hidden (reading /dev/null).
#include "runtime/base/base.h"
#include "runtime/console/display/display.h"
#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int WAIT_STEP_MS = 5;
constexpr int64_t FULLSCREEN_WAIT_MS = 3000;

bool shutting_down() { return rt_control.stop_all.load() != 0; }

// Waits for cond, giving up on shutdown, while the screen is hidden (no presenter serves a
// request then) or after a few seconds.
template <typename Cond>
void wait_for_window(Cond cond) {
  int64_t start = platform_elapsed_ms();
  while (!cond() && !shutting_down() && rt_control.screen_hidden.load() == 0 &&
         platform_elapsed_ms() - start < FULLSCREEN_WAIT_MS)
    platform_sleep_ms(1);
}

// Leaves full screen for the child's sake; returns the mode to come back to (0: none).
int32_t fullscreen_leave() {
  int32_t mode = display_fullscreen_mode();
  if (mode == FULLSCREEN_WINDOWED) return 0;
  display_fullscreen_request(FULLSCREEN_WINDOWED);
  wait_for_window([] { return display_fullscreen_mode() == FULLSCREEN_WINDOWED; });
  return mode;
}

void fullscreen_return(int32_t mode) {
  if (mode == 0) return;
  display_fullscreen_request(mode);
  wait_for_window([] {
    return !display_fullscreen_request_pending() ||
           display_fullscreen_mode() != FULLSCREEN_WINDOWED;
  });
}

// A child still running when the program ends gets this long to end by itself.
constexpr int END_GRACE_MS = 500;

// Waits for the child with the display held; the exit code. On shutdown (the close button,
// a signal, the display lost) the child and what it started end with the program.
int64_t wait_child(int pid) {
  rt_control.display_hold = DISPLAY_HOLD_REQUESTED;
  int code = 1;
  for (;;) {
    if (platform_process_wait(pid, &code, WAIT_STEP_MS) != 0) break;
    if (shutting_down()) {
      platform_process_end(pid, END_GRACE_MS);
      code = 0;
      break;
    }
  }
  rt_control.display_hold = DISPLAY_HOLD_NONE;
  return code;
}

int64_t run(const std::string &command, bool hidden, bool wait, bool leave_fullscreen) {
  int32_t mode = leave_fullscreen ? fullscreen_leave() : 0;
  int pid = command.empty() ? platform_interactive_shell_start(wait)
                            : platform_shell_start(command, hidden, wait);
  // No interpreter at all: 127, as a shell reports a command it cannot find.
  int64_t code = command.empty() ? 127 : 1;
  if (pid > 0) {
    if (wait)
      code = wait_child(pid);
    else {
      platform_process_release(pid);
      code = 0;
    }
  }
  fullscreen_return(mode);
  return code;
}

bool command_missing(BasicString *command, bool given) {
  return !given || command == nullptr || command->length == 0;
}

}  // namespace

int64_t rt_shell_wait(BasicString *command) {
  if (rt_error_pending()) return 0;
  return run(os_bytes(command), false, true, true);
}

int64_t rt_shell_hidden_wait(BasicString *command) {
  if (rt_error_pending()) return 0;
  if (command_missing(command, true)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  return run(os_bytes(command), true, true, false);
}

void rt_shell(BasicString *command, int32_t given) {
  if (rt_error_pending()) return;
  run(given ? os_bytes(command) : std::string(), false, true, true);
}

void rt_shell_hidden(BasicString *command, int32_t flags) {
  if (rt_error_pending()) return;
  if (flags & SHELL_NO_WAIT) return rt_shell_nowait_hidden(command, flags);
  if (command_missing(command, flags & SHELL_COMMAND_GIVEN)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  run(os_bytes(command), true, true, false);
}

void rt_shell_nowait(BasicString *command, int32_t flags) {
  if (rt_error_pending()) return;
  if (flags & SHELL_HIDDEN) return rt_shell_nowait_hidden(command, flags);
  run((flags & SHELL_COMMAND_GIVEN) ? os_bytes(command) : std::string(), false, false, false);
}

void rt_shell_nowait_hidden(BasicString *command, int32_t flags) {
  if (rt_error_pending()) return;
  if (command_missing(command, flags & SHELL_COMMAND_GIVEN)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  run(os_bytes(command), true, false, false);
}
